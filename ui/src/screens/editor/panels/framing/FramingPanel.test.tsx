import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipDocument } from "../../model/document";
import type { FrameSection, ManualFraming } from "../../model/document-frame";
import { makeDocument, mediaEntry, sequenceEntry } from "../../model/document-fixture";
import { renderPanel, TestCommands } from "../../frame/test-editor";
import { FramingPanel } from "./FramingPanel";

const base = makeDocument();
const withFrame = (frame: Partial<FrameSection>, more: Partial<ClipDocument> = {}) =>
  makeDocument({ frame: { ...base.frame, ...frame }, ...more });
const byHand = (zoom: number, ...positions: [number, number][]): ManualFraming => ({
  zoom,
  automatic: "active_speaker",
  keyframes: positions.map(([sourceMs, punch]) => ({ sourceMs, x: 0.42, y: 0.5, punch })),
});

function openPanel(document: ClipDocument = base) {
  const opened = renderPanel(
    <TestCommands>
      <FramingPanel />
    </TestCommands>,
    { document },
  );
  act(() => opened.store.setPane("framing"));
  return opened;
}

const slider = (name: string, index = 0) => screen.getAllByRole<HTMLInputElement>("slider", { name })[index];

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the layout", () => {
  it("shows a chosen layout while it is worked out, and puts it back when asked", () => {
    const { store } = openPanel();
    expect(screen.getByRole("button", { name: "Follow the speaker" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "A grid" }));
    expect(screen.getByRole("status", { name: "The layout just chosen" })).toHaveTextContent("Working out the new framing…");
    expect(store.snapshot().view.frame.layout).toBe("grid");
    fireEvent.click(screen.getByRole("button", { name: "Put it back" }));
    expect(store.snapshot().view.frame.layout).toBe("active_speaker");
    expect(store.snapshot().history).toEqual([]);
    expect(screen.queryByRole("status", { name: "The layout just chosen" })).toBeNull();
    expect(screen.getByText("Decided again from the face track the run already measured.")).toBeInTheDocument();
  });

  it.each<[string, ClipDocument, string[], string[]]>([
    [
      "an engine fallback",
      withFrame({ fallback: { asked: "grid", reason: "frame_too_square" } }),
      ["Grid needs a taller frame, so this clip uses Speaker.", "Somebody is on screen for 90% of this clip."],
      [],
    ],
    [
      "a fallback under a hand framing",
      withFrame({ fallback: { asked: "grid", reason: "frame_too_square" }, manual: byHand(1), subjectCoverage: 0 }),
      ["Choosing a layout hands the framing back to the engine.", "Closer, following the engine"],
      ["Grid needs a taller frame, so this clip uses Speaker.", "Somebody is on screen"],
    ],
    [
      "a shape that cannot change, and a cut with its own layout",
      makeDocument({
        capabilities: { ...base.capabilities, canChangeAspectRatio: false },
        frame: { ...base.frame, aspectRatio: "2:3" },
        sequence: [
          sequenceEntry("clip-0", { start: 10_000, end: 40_000 }, { framing: { kind: "layout", layout: "grid", frame: null } }),
        ],
      }),
      [
        "2:3",
        "Which shapes a moment is rendered in is chosen when the run is set up. Every one it was rendered in is edited on its own.",
        "Cuts with a layout of their own keep it. Change one by selecting it on the timeline.",
        "Applies to every cut framed as the clip is.",
      ],
      ["Changing this re-decides the framing."],
    ],
  ])("with %s", (_label, document, shown, absent) => {
    openPanel(document);
    for (const text of shown) expect(screen.getByText(text, { exact: false })).toBeInTheDocument();
    for (const text of absent) expect(screen.queryByText(text, { exact: false })).toBeNull();
  });
});

describe("framing by hand", () => {
  it("turns on from the panel, which stays open", () => {
    const { store } = openPanel();
    fireEvent.click(screen.getByRole("button", { name: "Frame by hand" }));
    expect(store.snapshot()).toMatchObject({ reframing: true, pane: "framing" });
    expect(screen.getByRole("button", { name: "Frame by hand" })).toHaveTextContent("Done");
  });

  it("zooms from the positions before the drag, so punches come back when the zoom does", () => {
    const { store } = openPanel(withFrame({ manual: byHand(1, [12_000, 2.5]) }));
    const seen: string[] = [];
    for (const zoom of ["3", "1"]) {
      fireEvent.change(slider("Zoom"), { target: { value: zoom } });
      seen.push(within(screen.getByRole("list", { name: "Framing positions" })).getByText(/×$/).textContent!);
    }
    expect(seen).toEqual(["1.33×", "2.50×"]);
    expect(store.snapshot().history).toEqual(["zooming the framing"]);
  });

  it("holds the punch at the closest zoom, saying why", () => {
    openPanel(withFrame({ manual: byHand(4, [12_000, 1]) }));
    expect(slider("Punch")).toBeDisabled();
    expect(
      screen.getByText("At a zoom of 4.00×, the picture is already as close as framing goes: four times the widest window."),
    ).toBeInTheDocument();
  });

  it("lists each position at its moment, or as cut out, and goes there or removes it", () => {
    // The clip plays 10 s to 20 s and 30 s to 40 s of the recording.
    const sequence = [
      sequenceEntry("clip-0", { start: 10_000, end: 20_000 }),
      sequenceEntry("clip-1", { start: 30_000, end: 40_000 }, { timelineStartMs: 10_000, timelineEndMs: 20_000 }),
    ];
    const { store, playback } = openPanel(withFrame({ manual: byHand(2, [25_000, 1], [31_000, 1.5]) }, { sequence }));
    const rows = within(screen.getByRole("list", { name: "Framing positions" })).getAllByRole("listitem");
    expect(within(rows[0]).getByRole("button", { name: "Cut out" })).toBeDisabled();
    fireEvent.click(within(rows[1]).getByRole("button", { name: "00:00:11:00" }));
    expect(playback.state.playhead).toBe(11_000);
    expect(within(rows[1]).getByText("42% 50%")).toBeInTheDocument();
    fireEvent.click(within(rows[0]).getByRole("button", { name: "Remove this position" }));
    expect(store.snapshot().view.frame.manual?.keyframes.map((key) => key.sourceMs)).toEqual([31_000]);
    expect(screen.getByText("1 position")).toBeInTheDocument();
  });
});

describe("the video below", () => {
  it("offers the clip's videos for a pane each and puts the chosen one below", () => {
    const video = { ...mediaEntry("/media/street.mp4"), kind: "video", name: "street.mp4" };
    const { store } = openPanel(withFrame({ layout: "split_screen" }, { media: [video] }));
    fireEvent.click(screen.getByRole("button", { name: "street.mp4" }));
    expect(store.snapshot().view.frame.filler).toMatchObject({ path: "/media/street.mp4", fromMs: 0 });
    expect(store.snapshot().history).toEqual(["putting a video below"]);
  });

  it.each<[string, ClipDocument, boolean]>([
    ["a layout with one window", base, false],
    ["a pane each framed by hand", withFrame({ layout: "split_screen", manual: byHand(1) }), false],
    ["a pane each", withFrame({ layout: "split_screen" }), true],
  ])("is offered for %s: %s", (_label, document, offered) => {
    openPanel(document);
    expect(screen.queryByText("This clip has no videos yet. Upload one.") !== null).toBe(offered);
  });
});

it("flips a guide, which the store keeps", () => {
  const { store } = openPanel();
  fireEvent.click(screen.getByRole("checkbox", { name: "Thirds grid" }));
  expect(store.snapshot().guides.thirds).toBe(true);
  expect(screen.getByRole("checkbox", { name: "Thirds grid" })).toBeChecked();
});
