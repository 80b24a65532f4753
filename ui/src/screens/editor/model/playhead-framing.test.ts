import { describe, expect, it } from "vitest";
import type { ClipDocument } from "./document";
import type { FrameSection, PieceFraming } from "./document-frame";
import { makeDocument, sequenceEntry, SPAN } from "./document-fixture";
import {
  byHandRefusal,
  framingCentredAt,
  framingMovedBy,
  handWindowRefusal,
  momentOf,
  ownFramingRefusal,
  paneRefusal,
} from "./playhead-framing";

/** A clip of one cut over the whole span with this framing, or of borrowed footage. */
function oneCut(framing: PieceFraming, media: number | null = null): ClipDocument {
  return makeDocument({ sequence: [sequenceEntry("clip-0", SPAN, { framing, media })] });
}

const BORROWED = "Borrowed footage at the playhead is framed on its own.";
const boxes = [{ x: 0.3, y: 0.5, zoom: 1 }];

describe("the cut at the playhead", () => {
  it.each<[string, ClipDocument, string | null, string | null]>([
    ["a tracked cut", oneCut({ kind: "auto" }), null, null],
    ["a plain cut without a sequence", makeDocument(), null, null],
    ["borrowed footage", oneCut({ kind: "auto" }, 0), BORROWED, BORROWED],
    [
      "a fitted cut",
      oneCut({ kind: "fit" }),
      "The cut at the playhead is fitted whole, so there is no box to place.",
      "The cut at the playhead is fitted on its own. Set it to Tracked to frame it with the clip.",
    ],
    [
      "a filled cut",
      oneCut({ kind: "fill", x: 0.5, y: 0.5 }),
      null,
      "The cut at the playhead fills the frame on its own. Set it to Tracked to frame it with the clip.",
    ],
    [
      "a cut showing the whole picture",
      oneCut({ kind: "layout", layout: "letterbox", frame: null }),
      "The cut at the playhead shows the whole picture, so there is no box to place.",
      "The cut at the playhead has a layout of its own. Set it to Tracked to frame it with the clip.",
    ],
    [
      "a cut with boxes of its own",
      oneCut({ kind: "layout", layout: "split_screen", frame: null, boxes }),
      null,
      "The cut at the playhead has a layout of its own. Set it to Tracked to frame it with the clip.",
    ],
  ])("%s", (_label, view, byHand, own) => {
    const moment = momentOf(view, 1_000);
    expect(byHandRefusal(moment)).toBe(byHand);
    expect(ownFramingRefusal(moment)).toBe(own);
  });
});

describe("panes held as one window", () => {
  const frame = makeDocument().frame;
  const filler = { path: "/v.mp4", fromMs: 0, name: "v.mp4", url: null, proxyUrl: null, durationMs: 4_000 };
  const manual = { zoom: 1, keyframes: [], automatic: "grid" };
  it.each<[string, Partial<FrameSection>, string | null]>([
    ["a pane each over a video below", { layout: "split_screen", filler }, "Holding it still would drop the video below."],
    ["a pane each", { layout: "split_screen" }, "This layout's panes would become one window. Move its boxes instead."],
    ["a grid", { layout: "grid" }, "This layout's panes would become one window. Move its boxes instead."],
    ["a grid already framed by hand", { layout: "grid", manual }, null],
    ["one window", { layout: "active_speaker" }, null],
  ])("%s", (_label, members, reason) => expect(paneRefusal({ ...frame, ...members })).toBe(reason));

  it("an unmeasured recording refuses before anything else", () => {
    const view = oneCut({ kind: "fit" });
    expect(handWindowRefusal(momentOf({ ...view, source: { ...view.source, width: 0 } }, 0))).toBe(
      "The recording has not been measured yet.",
    );
  });
});

describe("the hand window at the playhead", () => {
  // A 9:16 window over a 16:9 recording is 0.31640625 of its width and all of its height.
  const HALF_WIDTH = 0.31640625 / 2;

  it("starts hand framing at the playhead's recording time, the centre held inside the recording", () => {
    const framing = framingCentredAt(momentOf(makeDocument(), 5_000), { x: 0.99, y: 0.2 });
    expect(framing).toEqual({
      zoom: 1,
      automatic: "active_speaker",
      keyframes: [{ sourceMs: SPAN.start + 5_000, x: 1 - HALF_WIDTH, y: 0.5, punch: 1 }],
    });
  });

  it("replaces a position within half a frame, keeping its punch and the window it punches to", () => {
    const base = makeDocument();
    const manual = {
      zoom: 1.5,
      automatic: "active_speaker",
      keyframes: [
        { sourceMs: 12_000, x: 0.5, y: 0.5, punch: 1 },
        { sourceMs: 15_010, x: 0.4, y: 0.5, punch: 2 },
      ],
    };
    const view = { ...base, frame: { ...base.frame, manual } };
    const { keyframes } = framingCentredAt(momentOf(view, 5_000), { x: 0.99, y: 0.01 });
    const half = { width: HALF_WIDTH / 3, height: 0.5 / 3 };
    expect(keyframes).toEqual([manual.keyframes[0], { sourceMs: 15_000, x: 1 - half.width, y: half.height, punch: 2 }]);
  });

  it("moves the engine's window by a share of its size", () => {
    const { keyframes } = framingMovedBy(momentOf(makeDocument(), 0), { x: 0.02, y: 0 });
    // The engine's window starts at 0.3 across.
    expect(keyframes[0].x).toBeCloseTo(0.3 + 0.31640625 * 0.52, 10);
    expect(keyframes[0].y).toBe(0.5);
  });
});
