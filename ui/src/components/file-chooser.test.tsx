import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { openDialog } from "@/lib/bridge/shell-facilities";
import { installFakeBridge } from "@/test/fake-bridge";
import { PageFileChooser } from "./file-chooser";
import { complete, typedAfresh } from "./file-chooser-paths";

const folder = (name: string) => ({ name, folder: true });
const file = (name: string) => ({ name, folder: false });

describe("completing a typed path", () => {
  const entries = [folder("Videos"), folder("Visuals"), file("video notes.mp4"), folder("archive")];
  it.each([
    ["/home/u/a", "/home/u/archive/"],
    ["/home/u/vis", "/home/u/Visuals/"],
    ["/home/u/vid", "/home/u/Video"],
    ["/home/u/video ", "/home/u/video notes.mp4"],
    ["/home/u/vi", "/home/u/vi"],
    ["/home/u/x", "/home/u/x"],
    ["/x", "/x"],
  ])("%s completes to %s", (typed, completed) => expect(complete(typed, entries)).toBe(completed));
});

describe("a whole path typed after the folder shown", () => {
  it.each([
    ["/home/u//tmp/a.mp4", "/tmp/a.mp4"],
    ["/home/u/Videos/", "/home/u/Videos/"],
    ["/home/u//", "/"],
    ["/home/u//tmp//b", "/b"],
  ])("%s reads %s", (typed, read) => expect(typedAfresh(typed)).toBe(read));
});

// A home folder as the program would list it, and its checks.
const tree: Record<string, { name: string; folder: boolean }[]> = {
  "/home/u": [folder("Videos"), folder("archive")],
  "/home/u/Videos": [file("talk.mp4"), file("walk.mp4")],
};

function setUp(homeListed: Promise<void> = Promise.resolve()) {
  const fake = installFakeBridge({
    "plugin:app|facilities": () => ({ window: false, page_chooses: true }),
    "plugin:dialog|list": async ({ path }) => {
      if (path === null) await homeListed;
      const at = ((path as string | null) ?? "/home/u").replace(/\/$/, "") || "/";
      if (!tree[at]) throw `Nothing was found at ${at}.`;
      return { path: at, parent: at === "/" ? null : at.slice(0, at.lastIndexOf("/")) || "/", home: "/home/u", entries: tree[at] };
    },
    "plugin:dialog|check": ({ paths }) => {
      const [first] = paths as string[];
      if (!first.endsWith(".mp4")) throw `${first} is a folder. Choose a file inside it.`;
      return paths;
    },
  });
  render(<PageFileChooser />);
  return fake;
}

const path = () => screen.getByRole("textbox", { name: "Path" });

describe("the page's own chooser", () => {
  it("opens at home, completes a typed folder with Tab and answers the file clicked", async () => {
    const fake = setUp();
    let chosen: Promise<string[]> = Promise.resolve([]);
    act(() => {
      chosen = openDialog({ filters: [{ name: "Video", extensions: ["mp4"] }] });
    });
    await screen.findByRole("button", { name: "archive" });
    expect(path()).toHaveValue("/home/u/");
    fireEvent.change(path(), { target: { value: "/home/u/vi" } });
    fireEvent.keyDown(path(), { key: "Tab" });
    expect(path()).toHaveValue("/home/u/Videos/");
    fireEvent.click(await screen.findByRole("button", { name: "walk.mp4" }));
    expect(screen.getByRole("button", { name: "walk.mp4", pressed: true })).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: "Choose" }));
    await expect(chosen).resolves.toEqual(["/home/u/Videos/walk.mp4"]);
    expect(fake.callsOf("plugin:dialog|check")).toEqual([
      { paths: ["/home/u/Videos/walk.mp4"], options: { filters: [{ name: "Video", extensions: ["mp4"] }] } },
    ]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("keeps the dialog open with the program's reason when the choice is refused, and answers nothing on Cancel", async () => {
    setUp();
    let chosen: Promise<string[]> = Promise.resolve(["not answered"]);
    act(() => {
      chosen = openDialog({});
    });
    await screen.findByRole("button", { name: "Videos" });
    fireEvent.keyDown(path(), { key: "Enter" });
    const dialog = screen.getByRole("dialog", { name: "Choose a file" });
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("/home/u/ is a folder. Choose a file inside it.");
    fireEvent.change(path(), { target: { value: "/home/u/none/" } });
    expect(await within(dialog).findByText("Nothing was found at /home/u/none.")).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await expect(chosen).resolves.toEqual([]);
  });

  it("keeps a path typed before the home folder was listed", async () => {
    let listHome = () => {};
    setUp(new Promise((listed) => (listHome = listed)));
    act(() => void openDialog({ multiple: true }));
    fireEvent.change(await screen.findByRole("textbox", { name: "Path" }), { target: { value: "/home/u/Videos/" } });
    await screen.findByRole("button", { name: "talk.mp4" });
    await act(async () => listHome());
    expect(path()).toHaveValue("/home/u/Videos/");
    expect(screen.getByRole("button", { name: "walk.mp4" })).toBeVisible();
  });
});
