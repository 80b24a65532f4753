import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { standInPointerEvents } from "@/test/pointer-events";
import type { ClipDocument } from "../../model/document";
import { makeDocument, sequenceEntry, SPAN } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { HandFraming } from "./HandFraming";

// A 9:16 stage 180 px wide over a 16:9 recording: the window is 0.31640625 of the recording's width.
const STAGE = { width: 180, height: 320 };
const WINDOW_WIDTH = 0.31640625;

function frameByHand(document: ClipDocument = makeDocument()) {
  const opened = renderPanel(<HandFraming {...STAGE} />, { document });
  act(() => opened.store.setReframing(true));
  return opened;
}

const layer = () => screen.getByRole("region", { name: "Framing by hand" });
const drag = (pointerId: number, from: number, to: number[]) => {
  fireEvent.pointerDown(layer(), { clientX: from, clientY: 100, button: 0, pointerId });
  for (const x of to) fireEvent.pointerMove(layer(), { clientX: x, clientY: 100, pointerId });
  fireEvent.pointerUp(layer(), { clientX: to.at(-1), clientY: 100, pointerId });
};

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  standInPointerEvents();
});

describe("framing by hand on the stage", () => {
  it("moves the window against each drag, keeping one position per drag at the playhead", () => {
    const { store, playback } = frameByHand();
    act(() => playback.seek(2_000));
    expect(
      screen.getByText("Drag to move the picture. Each drag keeps the framing at the playhead. Esc when done."),
    ).toBeVisible();
    // The engine's window starts 0.3 across; 18 px is a tenth of the stage, so a tenth of the window.
    const centre = 0.3 + WINDOW_WIDTH / 2;
    const kept = () => store.snapshot().view.frame.manual!.keyframes;
    drag(1, 100, [110, 118]);
    expect(kept()).toEqual([
      { sourceMs: SPAN.start + 2_000, x: expect.closeTo(centre - WINDOW_WIDTH / 10, 4), y: 0.5, punch: 1 },
    ]);
    drag(2, 100, [82]);
    expect(kept()).toEqual([{ sourceMs: SPAN.start + 2_000, x: expect.closeTo(centre, 4), y: 0.5, punch: 1 }]);
    expect(store.snapshot().history).toEqual(["framing by hand", "framing by hand"]);
    expect(playback.state.playing).toBe(false);
  });

  it("says why the cut at the playhead is not framed by hand, and keeps nothing", () => {
    const ownLayout = sequenceEntry("clip-0", SPAN, { framing: { kind: "layout", layout: "action_crop", frame: null } });
    const { store } = frameByHand(makeDocument({ sequence: [ownLayout] }));
    expect(
      screen.getByText("The cut at the playhead has a layout of its own. Set it to Tracked to frame it with the clip."),
    ).toBeVisible();
    drag(1, 100, [150]);
    expect(store.snapshot().history).toEqual([]);
  });

  it("says why a clip of panes has no box to place on a fitted cut", () => {
    const fitted = sequenceEntry("clip-0", SPAN, { framing: { kind: "fit" } });
    const document = makeDocument({ sequence: [fitted] });
    frameByHand({ ...document, frame: { ...document.frame, layout: "split_screen" } });
    expect(screen.getByText("The cut at the playhead is fitted whole, so there is no box to place.")).toBeVisible();
  });

  it("outlines the panes instead of moving one window on a layout of panes", () => {
    const document = makeDocument();
    frameByHand({ ...document, frame: { ...document.frame, layout: "grid" } });
    expect(screen.getByRole("region", { name: "Boxes of the panes" })).toBeVisible();
    expect(screen.queryByRole("region", { name: "Framing by hand" })).toBeNull();
  });

  it("is gone once framing by hand ends", () => {
    const { store } = frameByHand();
    act(() => store.setReframing(false));
    expect(screen.queryByRole("region", { name: "Framing by hand" })).toBeNull();
  });
});
