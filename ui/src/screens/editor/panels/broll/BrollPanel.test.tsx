import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Overlay } from "../../model/document-layers";
import { makeDocument, overlay } from "../../model/document-fixture";
import { NOT_ALONE, TOO_WIDE_TO_SPLIT } from "../../model/overlay-rules";
import { renderPanel, TestCommands } from "../../frame/test-editor";
import { BrollPanel } from "./BrollPanel";

/** The panel among the editor's commands, over a clip with these overlays, the first b-roll chosen. */
function openPanel(overlays: Overlay[], aspectRatio = "9:16") {
  const base = makeDocument();
  const opened = renderPanel(
    <TestCommands>
      <BrollPanel />
    </TestCommands>,
    { document: { ...base, overlays, frame: { ...base.frame, aspectRatio } } },
  );
  fireEvent.click(screen.getAllByRole("button", { name: /\.png/ })[0]);
  return opened;
}

const broll = (index: number, range: { start: number; end: number }) => overlay(index, { kind: "video", range });

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the B-roll panel", () => {
  it("frames a b-roll that plays alone with the speaker below it, and says where the speaker went", () => {
    const { store } = openPanel([broll(0, { start: 0, end: 2000 }), broll(1, { start: 2000, end: 4000 })]);
    expect(store.snapshot().pane).toBe("broll");
    fireEvent.click(screen.getByRole("button", { name: "Split" }));
    expect(store.snapshot().view.overlays[0].framing).toEqual({ kind: "split" });
    expect(screen.getByRole("button", { name: "Split" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText(/The b-roll takes the top half/)).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Left half" }));
    expect(store.snapshot().view.overlays[0]).toMatchObject({ placement: "rect", area: { x: 0, width: 0.5 }, framing: null });
    expect(screen.getByText(/The speaker keeps their framing underneath/)).toBeInTheDocument();
    expect(store.snapshot().history).toEqual([
      "splitting the frame between the b-roll and the speaker",
      "putting the b-roll in the left half",
    ]);
  });

  it.each([
    [
      "b-roll that overlaps another",
      [broll(0, { start: 0, end: 2000 }), broll(1, { start: 1999, end: 4000 })],
      "9:16",
      "Picture-in-picture",
      NOT_ALONE,
    ],
    ["a split of a wide clip", [broll(0, { start: 0, end: 2000 })], "16:9", "Split", TOO_WIDE_TO_SPLIT],
  ])("refuses %s with its reason", (_label, overlays, aspectRatio, button, reason) => {
    const { store } = openPanel(overlays, aspectRatio);
    const refused = screen.getByRole("button", { name: button });
    expect(refused).toHaveAttribute("aria-disabled", "true");
    expect(refused.title).toContain(reason);
    act(() => fireEvent.click(refused));
    expect(store.snapshot().view.overlays[0].framing).toBeNull();
  });
});

describe("the footage finder", () => {
  const slot = { range: { start: 2000, end: 7000 }, keywords: ["city", "night", "traffic", "rain"] };
  const footage = (index: number, durationMs: number) => ({
    id: `f${index}`,
    preview: `https://stock.test/${index}.jpg`,
    download: `https://stock.test/${index}.mp4`,
    width: 1080,
    height: 1920,
    duration_ms: durationMs,
    credit: `Shot ${index}`,
  });

  /** The panel over a clip with one b-roll slot, its finder asking the host's footage commands. */
  function openFinder(answers: Record<string, (args: Record<string, unknown>) => unknown>, accountSync = true) {
    const base = makeDocument();
    const opened = renderPanel(
      <TestCommands>
        <BrollPanel />
      </TestCommands>,
      { document: { ...base, overlays: [overlay(0)], brollSlots: [slot] }, answers, accountSync },
    );
    const asked = (command: string) => vi.mocked(window.__QUESK__!.invoke).mock.calls.filter(([name]) => name === command);
    return { ...opened, asked };
  }

  it("says stock search is unavailable in this edition and asks nothing", () => {
    const { asked } = openFinder({}, false);
    expect(
      screen.getByText("Add local footage from the Media panel. Account stock search is unavailable in this edition."),
    ).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Find footage" })).toBeNull();
    expect(asked("find_footage")).toEqual([]);
  });

  it("searches a slot for its length, shows the first six finds and lays the one chosen over the slot", async () => {
    const { store, playback, asked } = openFinder({
      find_footage: () => Array.from({ length: 10 }, (_, index) => footage(index, 12_000)),
      fetch_footage: () => "/project/footage/shot-3.mp4",
    });
    fireEvent.click(screen.getByRole("button", { name: "0:02 – 0:07 · city, night, traffic" }));
    expect(playback.state.playhead).toBe(2000);
    fireEvent.click(screen.getByRole("button", { name: "Find footage" }));
    const finds = await screen.findAllByRole("img", { name: /^Shot \d$/ });
    expect(finds).toHaveLength(6);
    expect(asked("find_footage")[0][1]).toMatchObject({ keywords: slot.keywords, wantedMs: 5000 });
    expect(finds[3].closest("button")).toHaveAttribute("title", "Shot 3 · 12s");
    fireEvent.click(finds[3]);
    await waitFor(() => expect(store.snapshot().view.overlays).toHaveLength(2));
    expect(store.snapshot().view.overlays[1]).toMatchObject({
      id: "overlay-1",
      kind: "video",
      path: "/project/footage/shot-3.mp4",
      placement: "fill",
      range: { start: 2000, end: 7000 },
    });
    expect(store.snapshot().history).toEqual(["laying footage over it"]);
  });

  it.each([
    ["nothing long enough", { find_footage: () => [] }, "Nothing long enough for this gap. Try a different moment."],
    [
      "a failed search",
      { find_footage: () => Promise.reject("Stock footage is not reachable.") },
      "Stock footage is not reachable.",
    ],
  ])("says so after %s", async (_name, answers, sentence) => {
    openFinder(answers);
    fireEvent.click(screen.getByRole("button", { name: "Find footage" }));
    expect(await screen.findByText(sentence)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Find footage" })).toBeEnabled();
  });

  it("shows a failed fetch and lays nothing over the clip", async () => {
    const { store } = openFinder({
      find_footage: () => [footage(0, 3000)],
      fetch_footage: () => Promise.reject("The footage could not be saved."),
    });
    fireEvent.click(screen.getByRole("button", { name: "Find footage" }));
    fireEvent.click(await screen.findByRole("img", { name: "Shot 0" }));
    expect(await screen.findByText("The footage could not be saved.")).toBeInTheDocument();
    expect(store.snapshot().view.overlays).toHaveLength(1);
    expect(within(screen.getByRole("region", { name: "Suggested" })).getByRole("button", { name: "Find footage" })).toBeEnabled();
  });
});
