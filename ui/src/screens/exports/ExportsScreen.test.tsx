import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Exported, ProjectQuery } from "@/lib/bridge/types";
import * as records from "@/test/records";
import { EMPTY_DIGEST, installLiveBridge, renderScreen } from "@/test/render-screen";
import { ExportsScreen } from "./ExportsScreen";

const WITH_CLIPS = { ...EMPTY_DIGEST, clips_made: 4 };

const rows = (from: number, count: number) =>
  Array.from({ length: count }, (_, at) =>
    records.projectRow({ id: `p${from + at}`, name: `Talk ${from + at}`, clips_count: from + at }),
  );

/** Pages of `all` projects, 20 each, filtered by name. */
const pages =
  (all: ReturnType<typeof rows>) =>
  ({ asked }: Record<string, unknown>) => {
    const { page, per_page, query } = asked as ProjectQuery;
    const matching = all.filter((row) => row.name.toLowerCase().includes(query.toLowerCase()));
    return { projects: matching.slice(page * per_page, (page + 1) * per_page), total: matching.length, counts: {} };
  };

async function show(answers: Parameters<typeof installLiveBridge>[0] = {}, digest = WITH_CLIPS) {
  const fake = installLiveBridge({ library_digest: () => digest, list_projects_page: pages(rows(1, 3)), ...answers });
  const view = renderScreen(<ExportsScreen />);
  await act(async () => undefined);
  return { fake, navigate: view.navigate };
}

const press = (name: string | RegExp) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
const exportButton = () => screen.getByRole("button", { name: /^Export(ing)? / });

afterEach(() => vi.useRealTimers());

describe("the exports screen", () => {
  it("says there is nothing to export before any clip is made", async () => {
    await show({}, EMPTY_DIGEST);
    expect(screen.getByText("Nothing to export yet")).toBeInTheDocument();
    expect(screen.queryByRole("radiogroup")).not.toBeInTheDocument();
  });

  it("chooses the first project of the first page without opening the picker", async () => {
    const { navigate } = await show();
    expect(screen.getByRole("button", { name: /^Project:/ })).toHaveTextContent("Talk 1 · 1 clip");
    await press("Open the project");
    expect(navigate).toHaveBeenCalledWith({ name: "project", id: "p1" });
  });

  it.each([
    ["Web", true, "Export as Web"],
    ["As the clip is", false, "Export as the clip is"],
  ])("choosing %s shows the WebM warning: %s", async (name, warned, action) => {
    await show();
    fireEvent.click(screen.getByRole("radio", { name: /^Web/ }));
    fireEvent.click(screen.getByRole("radio", { name: new RegExp(`^${name}`) }));
    expect(screen.queryByText(/WebM is not accepted by every platform/) !== null).toBe(warned);
    expect(exportButton()).toHaveTextContent(action);
  });

  it("sends the preset's settings with both switches, follows only this project's progress and lists what was written", async () => {
    let answer: (value: Exported) => void = () => undefined;
    const { fake } = await show({ export_clips: () => new Promise((resolve) => (answer = resolve)) });
    fireEvent.click(screen.getByRole("radio", { name: /^YouTube/ }));
    await press("Export as YouTube");
    expect(fake.callsOf("export_clips")).toEqual([
      {
        id: "p1",
        settings: { container: "mp4", video_codec: "h264", height: 1080, quality: 20, captions: true, watermark: false },
        rank: undefined,
      },
    ]);
    await act(async () => {
      fake.emit("export:progress", { project: "p1", fraction: 0.4 });
      fake.emit("export:progress", { project: "elsewhere", fraction: 0.9 });
    });
    expect(exportButton()).toHaveTextContent("Exporting 40%");
    expect(exportButton()).toBeDisabled();
    expect(screen.getByRole("button", { name: /^Project:/ })).toBeDisabled();
    expect(screen.getByRole("progressbar", { name: "Exporting Talk 1 as YouTube" })).toHaveAttribute("aria-valuenow", "40");

    await act(async () =>
      answer({
        directory: "/exports/talk",
        bytes: 3 * 1024 * 1024,
        clips: [
          { rank: 1, path: "/exports/talk/clip-1.mp4", bytes: 2 * 1024 * 1024, encoded: true },
          { rank: 2, path: "C:\\exports\\clip-2.mp4", bytes: 512, encoded: false },
          { rank: 3, path: "/exports/talk/clip-3.mp4", bytes: 1536, encoded: true },
        ],
      }),
    );
    expect(fake.listening("export:progress")).toBe(0);
    const ready = screen.getByRole("region", { name: "Ready" });
    expect(ready).toHaveTextContent("Exported 3 clips (3.0 MB) to /exports/talk.");
    expect(
      within(ready)
        .getAllByRole("listitem")
        .map((item) => item.textContent),
    ).toEqual(["clip-1.mp42.0 MB", "clip-2.mp4512 B · already made", "clip-3.mp41.5 KB"]);
    // Each file downloads through the asset route under its own name.
    expect(within(ready).getByRole("link", { name: "clip-1.mp4" })).toHaveAttribute(
      "href",
      "/asset/%2Fexports%2Ftalk%2Fclip-1.mp4?download=1",
    );
    expect(within(ready).getByRole("link", { name: "clip-1.mp4" })).toHaveAttribute("download", "clip-1.mp4");
    expect(exportButton()).toHaveTextContent("Export as YouTube");
  });

  it("counts one clip in the singular", async () => {
    await show({
      export_clips: () => ({ directory: "/x", bytes: 10, clips: [{ rank: 1, path: "/x/a.mp4", bytes: 10, encoded: true }] }),
    });
    await press("Export as the clip is");
    expect(screen.getByRole("region", { name: "Ready" })).toHaveTextContent("Exported 1 clip (10 B) to /x.");
  });

  it("shows a refused export as it comes and stays usable", async () => {
    const { fake } = await show({
      export_clips: () => {
        throw "That project is still running.";
      },
    });
    await press("Export as the clip is");
    expect(screen.getByRole("alert")).toHaveTextContent("That project is still running.");
    expect(exportButton()).toBeEnabled();
    expect(fake.listening("export:progress")).toBe(0);
  });

  it.each([
    ["shown", () => null, null],
    [
      "not shown",
      () => {
        throw "path doesn't exist";
      },
      "The folder could not be shown (path doesn't exist). Copy its path or download the files.",
    ],
  ])("keeps a good export in the window when its folder is %s", async (_case, reveal, note) => {
    const { fake } = await show({
      "plugin:app|facilities": () => ({ window: true, page_chooses: false }),
      export_clips: () => ({ directory: "/exports/talk", bytes: 1, clips: [] }),
      reveal_path: reveal,
    });
    await press("Export as the clip is");
    await press("Show the folder");
    expect(fake.callsOf("reveal_path")).toEqual([{ path: "/exports/talk" }]);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    expect(screen.getByRole("region", { name: "Ready" })).toBeInTheDocument();
    expect(screen.queryByRole("note")?.textContent ?? null).toBe(note);
  });

  it("offers the folder's path in a browser, where no file manager shows it", async () => {
    await show({
      "plugin:app|facilities": () => ({ window: false, page_chooses: true }),
      export_clips: () => ({ directory: "/exports/talk", bytes: 1, clips: [] }),
    });
    await press("Export as the clip is");
    const ready = screen.getByRole("region", { name: "Ready" });
    expect(ready).toHaveTextContent("Exported 0 clips (1 B) to /exports/talk.");
    expect(within(ready).getByRole("button", { name: "Copy the path" })).toBeVisible();
    expect(within(ready).queryByRole("button", { name: "Show the folder" })).toBeNull();
  });
});

describe("the project picker", () => {
  const open = () => press(/^Project:/);
  const entries = () => screen.getAllByRole("option").map((option) => option.textContent);

  it("lists the projects with their clip counts, searches after a pause and closes on a choice", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { fake } = await show({ list_projects_page: pages([...rows(1, 2), ...rows(10, 2)]) });
    await open();
    expect(screen.getByRole("searchbox", { name: "Search projects" })).toHaveFocus();
    expect(entries()).toEqual(["Talk 11 clip", "Talk 22 clips", "Talk 1010 clips", "Talk 1111 clips"]);
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "Talk 1" } });
    await act(async () => vi.advanceTimersByTime(300));
    expect(fake.callsOf("list_projects_page").at(-1)).toEqual({
      asked: { tab: "all", query: "Talk 1", sort: "latest", page: 0, per_page: 20, with_clips: true },
    });
    expect(entries()).toEqual(["Talk 11 clip", "Talk 1010 clips", "Talk 1111 clips"]);
    fireEvent.click(screen.getByRole("option", { name: /Talk 10/ }));
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: /^Project:/ })).toHaveFocus();
    expect(screen.getByRole("button", { name: /^Project:/ })).toHaveTextContent("Talk 10 · 10 clips");
  });

  it.each([
    ["no project has clips", "", "No project has clips yet."],
    ["nothing matches", "zzz", "No project matches."],
  ])("says so when %s", async (_case, typed, line) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await show({ list_projects_page: pages(typed ? rows(1, 1) : []) });
    await open();
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: typed } });
    await act(async () => vi.advanceTimersByTime(300));
    expect(screen.getByRole("listbox")).toHaveTextContent(line);
  });

  it("moves between entries with the arrows and closes on Escape, except while the search holds text", async () => {
    await show();
    await open();
    const search = screen.getByRole("searchbox");
    fireEvent.change(search, { target: { value: "T" } });
    fireEvent.keyDown(search, { key: "Escape" });
    expect(screen.getByRole("listbox")).toBeInTheDocument();
    fireEvent.keyDown(search, { key: "ArrowDown" });
    fireEvent.keyDown(document.activeElement!, { key: "ArrowDown" });
    expect(document.activeElement).toHaveTextContent("Talk 2");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowUp" });
    expect(document.activeElement).toHaveTextContent("Talk 1");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("listbox")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: /^Project:/ })).toHaveFocus();
  });

  it("shows a failed page in the picker and leaves the rest usable", async () => {
    await show({
      list_projects_page: () => {
        throw "The library could not be read.";
      },
    });
    await open();
    expect(screen.getByRole("alert")).toHaveTextContent("The library could not be read.");
    expect(screen.getByRole("radio", { name: /^As the clip is/ })).toBeEnabled();
  });
});
