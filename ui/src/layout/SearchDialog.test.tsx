import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeBridge, installFakeBridge } from "@/test/fake-bridge";
import { jobSummary, projectRow } from "@/test/records";
import { SEARCH_WAIT_MS } from "./search";
import { SearchDialog } from "./SearchDialog";

const row = (id: string, name: string, clips_count: number) =>
  projectRow({ id, name, clips_count, job: jobSummary({ state: "completed" }) });

const LIBRARY = {
  projects: [row("p1", "Keynote", 0), row("p2", "Keystone talk", 3)],
  clips: [
    { project_id: "p2", project_name: "Keystone talk", rank: 1, title: "Key moment" },
    { project_id: "p2", project_name: "Keystone talk", rank: 2, title: null },
  ],
};
const TEMPLATES = { assets: [{ id: "t1", name: "Keyword pop", description: "Bold captions" }] };

let fake: FakeBridge;
let onGo: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  fake = installFakeBridge({ search_library: () => LIBRARY, list_templates: () => TEMPLATES });
  onGo = vi.fn();
  render(<SearchDialog open onOpenChange={() => undefined} onGo={onGo} />);
});

afterEach(() => vi.useRealTimers());

const input = () => screen.getByPlaceholderText("Search projects, clips, templates…");
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const key = (name: string) => fireEvent.keyDown(input(), { key: name });
const settle = () => act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS));
const highlighted = () => screen.getByRole("option", { selected: true }).textContent;

describe("the search dialog", () => {
  it("asks nothing below two characters", async () => {
    type(" a ");
    await settle();
    expect(screen.getByText("Type at least two characters.")).toBeInTheDocument();
    expect(fake.invoke).not.toHaveBeenCalled();
  });

  it("waits for the typing to stop and searches for the last text only", async () => {
    type("ab");
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS - 1));
    type(" ABC ");
    await settle();
    expect(fake.callsOf("search_library")).toEqual([{ query: "ABC" }]);
    expect(fake.callsOf("list_templates")).toEqual([{ cursor: null, query: "abc", category: "all" }]);
  });

  it("lists projects, clips and templates in their groups with their captions", async () => {
    type("key");
    await settle();
    const groups = screen.getAllByRole("group").map((group) => group.getAttribute("aria-label"));
    expect(groups).toEqual(["Projects", "Clips", "Templates"]);
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual([
      "KeynoteNo clips yet",
      "Keystone talk3 clips",
      "Key momentKeystone talk",
      "Clip 2Keystone talk",
      "Keyword popBold captions",
    ]);
  });

  it("drops an answer to an older text", async () => {
    let answerOld: (value: unknown) => void = () => undefined;
    fake.answers.search_library = ({ query }) =>
      query === "old" ? new Promise((resolve) => (answerOld = resolve)) : { projects: [row("n", "New one", 1)], clips: [] };
    type("old");
    await settle();
    type("new");
    await settle();
    await act(async () => answerOld({ projects: [row("o", "Old one", 1)], clips: [] }));
    expect(screen.queryByText("Old one")).not.toBeInTheDocument();
    expect(screen.getByText("New one")).toBeInTheDocument();
  });

  it("keeps the other part when one call fails", async () => {
    fake.answers.search_library = () => {
      throw "the library could not be read";
    };
    type("key");
    await settle();
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["Keyword popBold captions"]);
  });

  it("says when nothing matches", async () => {
    fake.answers.search_library = () => ({ projects: [], clips: [] });
    fake.answers.list_templates = () => ({ assets: [] });
    type("zz");
    await settle();
    expect(screen.getByText("Nothing matches “zz”.")).toBeInTheDocument();
  });

  it("moves the highlight with the arrow keys, wrapping around, and opens it with Enter", async () => {
    type("key");
    await settle();
    expect(highlighted()).toBe("KeynoteNo clips yet");
    key("ArrowUp");
    expect(highlighted()).toBe("Keyword popBold captions");
    key("ArrowDown");
    expect(highlighted()).toBe("KeynoteNo clips yet");
    key("ArrowDown");
    key("ArrowDown");
    key("Enter");
    expect(onGo).toHaveBeenCalledWith({ name: "editor", projectId: "p2", rank: 1 });
  });

  it("opens a clicked result", async () => {
    type("key");
    await settle();
    fireEvent.click(screen.getByText("Keyword pop"));
    expect(onGo).toHaveBeenCalledWith({ name: "template", id: "t1" });
  });
});
