import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { standInPointerEvents } from "@/test/pointer-events";
import { makeDocument, marker, mediaEntry, overlay, phrasesOf, sequenceEntry } from "../../model/document-fixture";
import type { ClipDocument } from "../../model/document";
import { renderEditor, renderPanel, TestCommands } from "../../frame/test-editor";
import { PropertiesPanel } from "./PropertiesPanel";

beforeAll(standInPointerEvents);

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

const twoPieces = [
  sequenceEntry("a", { start: 10_000, end: 20_000 }),
  sequenceEntry("b", { start: 20_000, end: 30_000 }, { timelineStartMs: 10_000, timelineEndMs: 20_000, speed: 1.1 }),
];

function renderProperties(document: ClipDocument) {
  return renderPanel(
    <TestCommands>
      <PropertiesPanel />
    </TestCommands>,
    { document },
  );
}

/** Types a time into a field and leaves it. */
const leaveWith = (label: string, value: string, scope: HTMLElement = document.body) => {
  const field = within(scope).getByLabelText(label);
  fireEvent.change(field, { target: { value } });
  fireEvent.blur(field);
};

const text = (index: number, size: number) => overlay(index, { kind: "text", path: null, url: null, text: "Hi", size });

describe("the Properties panel", () => {
  it("sums up the clip while nothing is selected", () => {
    renderProperties(
      makeDocument({
        overlays: [text(0, 0.05), overlay(1)],
        markers: [marker(0)],
        frame: { ...makeDocument().frame, manual: { zoom: 1, keyframes: [], automatic: "active_speaker" } },
      }),
    );
    const summary = screen.getByRole("region", { name: "This clip" });
    const row = (label: string) => within(summary).getByText(label).nextSibling?.textContent;
    expect([row("Pieces"), row("Text lines"), row("Pictures"), row("Markers"), row("Framing")]).toEqual([
      "1",
      "1",
      "1",
      "1",
      "Set by hand",
    ]);
  });

  it("changes a piece's speed, keeping a speed the list lacks, and offers no transition into the first piece", () => {
    const { store } = renderProperties(makeDocument({ sequence: twoPieces }));
    act(() => store.select({ kind: "overlay", id: "a" }));
    expect(screen.queryByLabelText("Transition")).not.toBeInTheDocument();
    act(() => store.select({ kind: "overlay", id: "b" }));
    expect(screen.getByLabelText("Transition")).toHaveValue("timeline.clip.transition.cut");
    const speed = screen.getByLabelText("Speed");
    expect(speed).toHaveDisplayValue("1.1×");
    fireEvent.change(speed, { target: { value: "timeline.clip.speed.2" } });
    expect(store.snapshot().view.sequence[1].speed).toBe(2);
    expect(store.snapshot().history).toEqual(["changing a clip’s speed"]);
    expect(screen.getByLabelText("Speed")).toHaveDisplayValue("2×");
    expect(screen.queryByRole("option", { name: "1.1×" })).not.toBeInTheDocument();
  });

  // At 30 frames a second; "file" plays 2 s of an 8 s video after the recording's 10 s.
  it.each<[string, string, string, [number, number] | null]>([
    ["a later start", "Plays the file from", "00:00:01:00", [1000, 2000]],
    ["a start on the frame grid", "Plays the file from", "0.51", [500, 2000]],
    ["an end held to the file's length", "Until", "00:00:09:00", [0, 8000]],
    ["an end less than a frame after the start", "Until", "00:00:00:01", null],
    ["an end before the start", "Until", "00:00:00:00", null],
    ["an unreadable time", "Until", "soon", null],
  ])("trims a piece in its file to %s", (_name, label, typed, range) => {
    const { store } = renderProperties(
      makeDocument({
        media: [mediaEntry("/media/file.mp4")],
        sequence: [
          sequenceEntry("recording", { start: 10_000, end: 20_000 }),
          sequenceEntry("file", { start: 0, end: 2000 }, { media: 0, timelineStartMs: 10_000, timelineEndMs: 12_000 }),
        ],
      }),
    );
    act(() => store.select({ kind: "overlay", id: "file" }));
    leaveWith(label, typed, screen.getByRole("group", { name: "Where it plays in its file" }));
    const piece = store.snapshot().view.sequence[1];
    expect([piece.sourceStartMs, piece.sourceEndMs]).toEqual(range ?? [0, 2000]);
    if (range) {
      expect(piece.timelineEndMs - piece.timelineStartMs).toBe(range[1] - range[0]);
      expect(store.snapshot().history).toEqual(["trimming a clip"]);
    } else {
      expect(store.snapshot().history).toEqual([]);
    }
  });

  it("holds a recording piece's end to the recording's length", () => {
    const { store } = renderProperties(makeDocument({ sequence: twoPieces }));
    act(() => store.select({ kind: "overlay", id: "a" }));
    leaveWith("Until", "2:00:00");
    expect(store.snapshot().view.sequence[0].sourceEndMs).toBe(600_000);
  });

  // Captions at 1.0-1.8 s, 3.0-3.4 s and 25.0-25.4 s of a 30 s clip at 30 frames a second.
  const spacedCaptions = () => {
    const plain = makeDocument();
    const phrases = [1000, 3000, 25_000].flatMap((atMs, phrase) =>
      phrasesOf([phrase === 0 ? ["Hello", "there"] : [`word${phrase}`]], { atMs }).map((each) => ({
        ...each,
        words: each.words.map((word) => ({ ...word, phrase })),
      })),
    );
    return makeDocument({ captions: { ...plain.captions, phrases } });
  };

  it.each([
    ["the caption before", "phrase-1", "00:00:01:00", "The caption before ends at 00:00:01:24."],
    ["the caption after", "phrase-0", "2.5", "The caption after starts at 00:00:03:00."],
    ["the clip's end", "phrase-2", "29.8", "The clip ends at 00:00:30:00."],
    ["how far a caption may move", "phrase-1", "14", "A caption moves at most 10 seconds from when it was said."],
  ])("refuses to move a caption's start past %s", (_name, id, typed, sentence) => {
    const { store } = renderProperties(spacedCaptions());
    act(() => store.select({ kind: "overlay", id }));
    const before = screen.getByLabelText("Starts at").getAttribute("value");
    leaveWith("Starts at", typed);
    expect(screen.getByRole("status")).toHaveTextContent(sentence);
    expect(store.snapshot().history).toEqual([]);
    expect(screen.getByLabelText("Starts at")).toHaveValue(before);
  });

  it("moves a caption to a typed start on the frame grid, and holds it while Captions is locked", () => {
    const { store } = renderProperties(spacedCaptions());
    act(() => store.select({ kind: "overlay", id: "phrase-1" }));
    expect(screen.getByRole("region", { name: "Caption 2" })).toHaveTextContent("word1");
    leaveWith("Starts at", "5.01");
    expect(store.snapshot().view.captions.phrases[1].words[0].range).toEqual({ start: 5000, end: 5400 });
    expect(store.snapshot().history).toEqual(["moving a caption"]);
    expect(screen.getByLabelText("Starts at")).toHaveValue("00:00:05:00");
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
    act(() => store.toggleLock("captions"));
    expect(screen.getByLabelText("Starts at")).toBeDisabled();
    expect(screen.getByText("The Captions track is locked.")).toBeInTheDocument();
  });

  it("grades a piece as one step however far the slider moves, and holds it on a locked track", () => {
    const { store } = renderProperties(makeDocument({ sequence: twoPieces }));
    act(() => store.select({ kind: "overlay", id: "a" }));
    fireEvent.change(screen.getByLabelText("Warmth"), { target: { value: "0.3" } });
    fireEvent.change(screen.getByLabelText("Warmth"), { target: { value: "0.5" } });
    expect(store.snapshot().view.sequence[0].colour.warmth).toBe(0.5);
    expect(store.snapshot().history).toEqual(["grading a clip"]);
    act(() => store.toggleLock("video"));
    expect(screen.getByLabelText("Speed")).toBeDisabled();
    expect(screen.getByLabelText("Warmth")).toBeDisabled();
    expect(screen.getAllByText("The Video track is locked.").length).toBeGreaterThan(0);
  });

  it("adds a marker's notes, refusing an empty one", () => {
    const { store } = renderProperties(makeDocument({ markers: [marker(0, { atMs: 5_000, name: "Intro" })] }));
    act(() => store.select({ kind: "overlay", id: "marker-0" }));
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(screen.getByText("Write the note first.")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("A note"), { target: { value: " Tighten this " } });
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(store.snapshot().view.markers[0].notes).toMatchObject([{ author: "You", text: "Tighten this" }]);
    expect(within(screen.getByRole("list", { name: "Notes" })).getByText("Tighten this")).toBeInTheDocument();
    expect(screen.getByLabelText("A note")).toHaveValue("");
  });

  it("shows what several items share, differences as mixed, and changes them together", () => {
    const { store } = renderProperties(makeDocument({ overlays: [text(0, 0.04), text(1, 0.06), overlay(2)] }));
    act(() => store.select({ kind: "items", ids: ["overlay-0", "overlay-1", "overlay-2"] }));
    expect(screen.getByRole("region", { name: "3 items" })).toHaveTextContent("Mixed");
    fireEvent.change(screen.getByLabelText("Text size"), { target: { value: "0.08" } });
    fireEvent.change(screen.getByLabelText("Opacity"), { target: { value: "0.5" } });
    const overlays = store.snapshot().view.overlays;
    expect(overlays.map((o) => [o.size, o.opacity])).toEqual([
      [0.08, 0.5],
      [0.08, 0.5],
      [null, 0.5],
    ]);
  });

  it("places, fades, retimes and animates an overlay", () => {
    const boxed = overlay(0, { placement: "rect", area: { x: 0.1, y: 0.2, width: 0.3, height: 0.4 } });
    const { store } = renderProperties(
      makeDocument({ overlays: [boxed, overlay(1, { placement: "corner", corner: "top_left" })] }),
    );
    act(() => store.select({ kind: "overlay", id: "overlay-0" }));
    const leave = (label: string, value: string) => {
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
      fireEvent.blur(screen.getByLabelText(label));
    };
    leave("W", "95");
    leave("Shows from", "00:00:00:15");
    fireEvent.change(screen.getByLabelText("Opacity"), { target: { value: "0.4" } });
    fireEvent.change(screen.getByLabelText("Opacity"), { target: { value: "0.3" } });
    expect(screen.getByLabelText("Length")).toBeDisabled();
    expect(screen.getByText("Choose how it arrives or leaves first.")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("In"), { target: { value: "fade" } });
    fireEvent.change(screen.getByLabelText("Length"), { target: { value: "600" } });
    expect(store.snapshot().view.overlays[0]).toMatchObject({
      area: { x: 0.05, y: 0.2, width: 0.95, height: 0.4 },
      range: { start: 500, end: 2_000 },
      opacity: 0.3,
      motion: { enter: "fade", exit: "none", ms: 600 },
    });
    expect(store.snapshot().history).toEqual([
      "placing an overlay",
      "retiming an overlay",
      "fading an overlay",
      "animating an overlay",
    ]);
    expect(screen.getByRole("button", { name: "Bring forward" })).toBeInTheDocument();

    act(() => store.select({ kind: "overlay", id: "overlay-1" }));
    expect(screen.queryByLabelText("W")).not.toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Corner"), { target: { value: "bottom_right" } });
    expect(store.snapshot().view.overlays[1].corner).toBe("bottom_right");
  });

  it("frames a b-roll from its Properties and says where the speaker goes", () => {
    const { store } = renderProperties(
      makeDocument({ overlays: [overlay(0, { kind: "video", range: { start: 0, end: 2000 } })] }),
    );
    act(() => store.select({ kind: "overlay", id: "overlay-0" }));
    fireEvent.click(screen.getByRole("button", { name: "Picture-in-picture" }));
    expect(store.snapshot().view.overlays[0].framing).toMatchObject({ kind: "picture_in_picture" });
    expect(
      screen.getByText(
        "The speaker shows in a window over the b-roll. Drag the window on the picture to move it, or pull a corner to resize it.",
      ),
    ).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Right half" }));
    expect(store.snapshot().view.overlays[0]).toMatchObject({ area: { x: 0.5, width: 0.5 }, framing: null });
    expect(screen.getByRole("button", { name: "Right half" })).toHaveAttribute("aria-pressed", "true");
    expect(
      screen.getByText(
        "The speaker keeps their framing underneath. Frame by hand in the Framing panel to move them into the other half.",
      ),
    ).toBeInTheDocument();
  });

  it("opens the Marker dialog from a marker's Properties", () => {
    renderEditor(makeDocument({ markers: [marker(0, { atMs: 5_000, name: "Intro" })] }));
    const intro = within(screen.getByRole("list", { name: "Markers" })).getByRole("button", { name: "Intro" });
    fireEvent.pointerDown(intro, { button: 0, pointerId: 1 });
    fireEvent.pointerUp(intro, { pointerId: 1 });
    fireEvent.click(within(screen.getByRole("navigation", { name: "Tools" })).getByRole("button", { name: "Properties" }));
    fireEvent.click(screen.getByRole("button", { name: "Edit marker…" }));
    expect(within(screen.getByRole("dialog", { name: "Marker" })).getByLabelText("Name")).toHaveValue("Intro");
  });

  it("offers a picture's crop as Crop and, once cropped, Whole picture", () => {
    const cropped = overlay(0, { crop: { x: 0.4, y: 0.5, zoom: 2 } });
    const { store } = renderProperties(makeDocument({ overlays: [cropped] }));
    act(() => store.select({ kind: "overlay", id: "overlay-0" }));
    expect(screen.getByRole("button", { name: "Crop" })).toHaveTextContent("Crop");
    fireEvent.click(screen.getByRole("button", { name: "Show the whole picture" }));
    expect(screen.getByRole("button", { name: "Show the whole picture" })).toHaveTextContent("Whole picture");
    expect(store.snapshot().view.overlays[0].crop).toEqual({ x: 0.5, y: 0.5, zoom: 1 });
  });
});
