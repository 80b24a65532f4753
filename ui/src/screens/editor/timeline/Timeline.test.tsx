import { IDBFactory } from "fake-indexeddb";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { setMedia } from "@/test/media";
import type { ClipDocument } from "../model/document";
import { makeDocument, overlay, sequenceEntry, soundLayer } from "../model/document-fixture";
import { layOut } from "../model/sequence";
import { VideoEditor } from "../frame/VideoEditor";
import { testPlatform } from "../frame/test-editor";
import { standInPointerEvents } from "@/test/pointer-events";

// A 30 s clip at 30 fps whose first words end every 400 ms; jsdom has no width, so the
// timeline stays at 12 px per second.
function openEditor(members: Partial<ClipDocument> = {}) {
  installFakeBridge({ clip_spec: () => makeDocument(members) });
  const platform = testPlatform();
  render(<VideoEditor document={makeDocument(members)} platform={platform} />);
}

const lengthShown = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[1];

function drag(grip: string, dxPx: number, altKey: boolean) {
  const handle = screen.getByRole("separator", { name: grip });
  fireEvent.pointerDown(handle, { clientX: 500, button: 0, pointerId: 1 });
  fireEvent.pointerMove(handle, { clientX: 500 + dxPx, altKey, pointerId: 1 });
  fireEvent.pointerUp(handle, { clientX: 500 + dxPx, altKey, pointerId: 1 });
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  standInPointerEvents();
});

describe("dragging a piece's grip", () => {
  it.each([
    { case: "the end two seconds earlier", grip: "End of piece 1", dxPx: -24, altKey: false, length: "00:00:28:00" },
    { case: "the start onto a word's edge 6 px away", grip: "Start of piece 1", dxPx: 4.5, altKey: false, length: "00:00:29:18" },
    { case: "the start with Alt, not snapping", grip: "Start of piece 1", dxPx: 4.5, altKey: true, length: "00:00:29:19" },
  ])("trims $case as one edit that Undo takes back", ({ grip, dxPx, altKey, length }) => {
    openEditor();
    expect(lengthShown()).toBe("00:00:30:00");
    drag(grip, dxPx, altKey);
    expect(lengthShown()).toBe(length);
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Undo trimming a clip" }));
    expect(lengthShown()).toBe("00:00:30:00");
  });

  it("shows the new length while dragging and keeps nothing after Escape", () => {
    openEditor();
    const readout = () => within(screen.getByRole("region", { name: "Timeline" })).queryByRole("status");
    const handle = screen.getByRole("separator", { name: "End of piece 1" });
    fireEvent.pointerDown(handle, { clientX: 500, button: 0, pointerId: 1 });
    fireEvent.pointerMove(handle, { clientX: 476, pointerId: 1 });
    expect(readout()).toHaveTextContent("00:00:28:00");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerUp(handle, { clientX: 476, pointerId: 1 });
    expect(readout()).toBeNull();
    expect(lengthShown()).toBe("00:00:30:00");
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });
});

describe("the ruler", () => {
  it("moves the playhead to the time under a click", () => {
    openEditor();
    // The lane starts after the rows' 144 px headers.
    fireEvent.pointerDown(screen.getByLabelText("Ruler"), { clientX: 144 + 60, button: 0, pointerId: 1 });
    expect(screen.getByLabelText("Playhead and clip length").textContent).toBe("00:00:05:00 / 00:00:30:00");
  });
});

/** Presses, moves and releases on an element; the lane starts 144 px in, at 12 px per second. */
function dragOn(element: Element, { dxPx = 0, dyPx = 0, fromX = 500, shiftKey = false } = {}) {
  fireEvent.pointerDown(element, { clientX: fromX, clientY: 30, button: 0, pointerId: 1, shiftKey });
  fireEvent.pointerMove(element, { clientX: fromX + dxPx, clientY: 30 + dyPx, altKey: true, pointerId: 1 });
  fireEvent.pointerUp(element, { clientX: fromX + dxPx, clientY: 30 + dyPx, altKey: true, pointerId: 1 });
}

const piece = (n: number) => screen.getByRole("listitem", { name: new RegExp(`^Piece ${n},`) });
const undoButton = () => screen.getByRole("button", { name: /^Undo / });

// Two 10 s pieces of the recording; the second arrives by a 500 ms dissolve.
const twoPieces = {
  sequence: layOut([
    sequenceEntry("a", { start: 10_000, end: 20_000 }),
    sequenceEntry("b", { start: 25_000, end: 35_000 }, { transition: { kind: "crossfade", ms: 500 } }),
  ]),
};

describe("dragging pieces by the timeline's mode", () => {
  it.each([
    {
      mode: "Trim",
      // The dissolve then leads the clip in, where it has nothing to overlap.
      what: "the first piece past the second's middle",
      handle: () => piece(1),
      dxPx: 200,
      undo: "Undo moving a clip",
      length: "00:00:20:00",
    },
    {
      mode: "Slip",
      what: "the second piece",
      handle: () => piece(2),
      dxPx: -24,
      undo: "Undo slipping a clip",
      length: "00:00:19:15",
    },
    {
      mode: "Roll",
      what: "the cut between them",
      handle: () => screen.getByRole("separator", { name: "End of piece 1" }),
      dxPx: 24,
      undo: "Undo rolling a cut",
      length: "00:00:19:15",
    },
    {
      mode: "Trim",
      what: "the transition's edge a second longer",
      handle: () => screen.getByRole("separator", { name: "Transition length" }),
      dxPx: 12,
      undo: "Undo changing a transition length",
      length: "00:00:18:15",
    },
  ])("$mode mode: dragging $what is one edit", ({ mode, handle, dxPx, undo, length }) => {
    openEditor(twoPieces);
    fireEvent.click(screen.getByRole("radio", { name: mode }));
    dragOn(handle(), { dxPx });
    expect(undoButton()).toHaveAccessibleName(undo);
    expect(lengthShown()).toBe(length);
  });

  it("shows the new source range while slipping, and Escape keeps the piece as it was", () => {
    openEditor(twoPieces);
    fireEvent.click(screen.getByRole("radio", { name: "Slip" }));
    fireEvent.pointerDown(piece(2), { clientX: 500, clientY: 30, button: 0, pointerId: 1 });
    fireEvent.pointerMove(piece(2), { clientX: 476, clientY: 30, altKey: true, pointerId: 1 });
    const readout = () => within(screen.getByRole("region", { name: "Timeline" })).queryByRole("status");
    expect(readout()).toHaveTextContent("00:00:27:00 → 00:00:37:00");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerUp(piece(2), { clientX: 476, pointerId: 1 });
    expect(readout()).toBeNull();
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });

  it("in cut mode a press splits the piece under the pointer", () => {
    openEditor();
    fireEvent.click(screen.getByRole("radio", { name: "Cut" }));
    fireEvent.pointerDown(piece(1), { clientX: 144 + 60, clientY: 30, button: 0, pointerId: 1 });
    expect(undoButton()).toHaveAccessibleName("Undo cutting a clip");
    expect(piece(2)).toHaveAccessibleName("Piece 2, 00:00:25:00");
  });

  it("a locked Video track keeps its pieces where they are", () => {
    openEditor();
    fireEvent.click(screen.getByRole("button", { name: "Lock the Video track" }));
    expect(screen.getByRole("button", { name: "Unlock the Video track" })).toHaveAttribute("title", "Locked. Click to unlock.");
    dragOn(screen.getByRole("separator", { name: "End of piece 1" }), { dxPx: -24 });
    expect(lengthShown()).toBe("00:00:30:00");
  });
});

describe("selecting on the timeline", () => {
  const selected = () => document.querySelectorAll("[data-selected]").length;

  it("a press selects a piece, Shift adds another and takes it away again", () => {
    openEditor(twoPieces);
    fireEvent.pointerDown(piece(1), { clientX: 200, button: 0, pointerId: 1 });
    fireEvent.pointerUp(piece(1), { clientX: 200, pointerId: 1 });
    expect(piece(1)).toHaveAttribute("data-selected");
    fireEvent.pointerDown(piece(2), { clientX: 300, button: 0, pointerId: 1, shiftKey: true });
    expect(selected()).toBe(2);
    fireEvent.pointerDown(piece(2), { clientX: 300, button: 0, pointerId: 1, shiftKey: true });
    expect(selected()).toBe(1);
  });

  it("a piece pressed shows its inspector beside the tracks once released, and several take it away", () => {
    openEditor(twoPieces);
    const inspector = () => screen.queryByRole("region", { name: "Piece inspector" });
    expect(inspector()).toBeNull();
    fireEvent.pointerDown(piece(2), { clientX: 300, button: 0, pointerId: 1 });
    // Held, the lanes stay as they are under the pointer.
    expect(inspector()).toBeNull();
    fireEvent.pointerUp(piece(2), { clientX: 300, pointerId: 1 });
    expect(within(inspector()!).getByRole("region", { name: "Piece 2" })).toBeInTheDocument();
    expect(within(inspector()!).getByRole("combobox", { name: "Transition" })).toBeInTheDocument();

    fireEvent.pointerDown(piece(1), { clientX: 200, button: 0, pointerId: 1, shiftKey: true });
    expect(inspector()).toBeInTheDocument();
    fireEvent.pointerUp(piece(1), { clientX: 200, pointerId: 1 });
    expect(inspector()).toBeNull();
  });

  it("on a wide window the piece is shown in Properties alone, not again beside the tracks", () => {
    setMedia("(min-width: 1024px)", true);
    openEditor(twoPieces);
    fireEvent.pointerDown(piece(2), { clientX: 300, button: 0, pointerId: 1 });
    fireEvent.pointerUp(piece(2), { clientX: 300, pointerId: 1 });
    const properties = screen.getByRole("region", { name: "Tool panel" });
    expect(within(properties).getByRole("region", { name: "Piece 2" })).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "Piece inspector" })).toBeNull();
  });

  it("a band over empty row space selects what it meets; a click there moves the playhead", () => {
    openEditor({ overlays: [overlay(0, { kind: "text", text: "Hi", range: { start: 20_000, end: 25_000 } })] });
    const textRow = screen.getByRole("list", { name: "Text" });
    // Rows: Video 0–64, Text 64–92, Captions 92–116: from 3 s in the Text row up into the Video row.
    fireEvent.pointerDown(textRow, { clientX: 144 + 36, clientY: 80, button: 0, pointerId: 1 });
    fireEvent.pointerMove(window, { clientX: 144 + 300, clientY: 10, pointerId: 1 });
    fireEvent.pointerUp(window, { clientX: 144 + 300, clientY: 10, pointerId: 1 });
    expect(piece(1)).toHaveAttribute("data-selected");
    expect(screen.getByRole("listitem", { name: "Hi" })).toHaveAttribute("data-selected");
    expect(selected()).toBe(2);

    fireEvent.pointerDown(textRow, { clientX: 144 + 120, clientY: 80, button: 0, pointerId: 1 });
    fireEvent.pointerUp(window, { clientX: 144 + 122, clientY: 81, pointerId: 1 });
    expect(screen.getByLabelText("Playhead and clip length").textContent).toBe("00:00:10:00 / 00:00:30:00");
    expect(selected()).toBe(2);
  });
});

describe("dragging overlays, sounds and captions", () => {
  const text = overlay(0, { kind: "text", text: "Hi", range: { start: 1000, end: 3000 } });
  const voice = soundLayer(0, { range: { start: 0, end: 6000 }, envelope: [{ atMs: 1000, gainDb: 0 }] });
  it.each([
    {
      what: "a text's end",
      members: { overlays: [text] },
      handle: () => within(screen.getByRole("listitem", { name: "Hi" })).getByRole("separator", { name: "Trim the end" }),
      dxPx: 24,
      dyPx: 0,
      undo: "Undo trimming text",
    },
    {
      what: "a text whole",
      members: { overlays: [text] },
      handle: () => screen.getByRole("listitem", { name: "Hi" }),
      dxPx: 24,
      dyPx: 0,
      undo: "Undo moving text",
    },
    {
      what: "a voiceover's fade in",
      members: { audio: { ...makeDocument().audio, layers: [voice] } },
      handle: () => screen.getByRole("separator", { name: "Fade in" }),
      dxPx: 12,
      dyPx: 0,
      undo: "Undo changing a fade",
    },
    {
      what: "a volume point up",
      members: { audio: { ...makeDocument().audio, layers: [voice] } },
      handle: () => screen.getByRole("slider", { name: "Volume point 1, 0.0 dB" }),
      dxPx: 0,
      dyPx: -14,
      undo: "Undo shaping a sound’s volume",
    },
    {
      what: "the second caption whole",
      members: {},
      handle: () => screen.getByRole("listitem", { name: "again friends" }),
      dxPx: 12,
      dyPx: 0,
      undo: "Undo moving a caption",
    },
    {
      what: "the first caption's end earlier",
      members: {},
      handle: () =>
        within(screen.getByRole("listitem", { name: "Hello brave world" })).getByRole("separator", {
          name: "Move where this caption ends",
        }),
      dxPx: -6,
      dyPx: 0,
      undo: "Undo retiming a word",
    },
  ])("dragging $what is one edit", ({ members, handle, dxPx, dyPx, undo }) => {
    openEditor(members);
    dragOn(handle(), { dxPx, dyPx });
    expect(undoButton()).toHaveAccessibleName(undo);
  });
});

describe("track headers", () => {
  it.each([
    ["folds the Video row", "Fold the Video row", "Open the Video row"],
    ["mutes the speech in the clip", "Mute in the clip", "Unmute in the clip"],
    ["solos the Audio row in the preview", "Solo in the preview", "Stop soloing"],
    ["locks the Audio track", "Lock the Audio track", "Unlock the Audio track"],
  ])("%s, and the button turns back", (_case, press, after) => {
    openEditor();
    const header = () => within(screen.getByRole("region", { name: "Timeline" }));
    fireEvent.click(header().getByRole("button", { name: press }));
    fireEvent.click(header().getByRole("button", { name: after }));
    expect(header().getByRole("button", { name: press })).toBeInTheDocument();
  });

  it("a folded row is 20 px high and its items cannot be dragged", () => {
    openEditor();
    fireEvent.click(screen.getByRole("button", { name: "Fold the Video row" }));
    expect(screen.getByRole("list", { name: "Video" }).parentElement).toHaveStyle({ height: "20px" });
    dragOn(screen.getByRole("separator", { name: "End of piece 1" }), { dxPx: -24 });
    expect(lengthShown()).toBe("00:00:30:00");
  });
});
