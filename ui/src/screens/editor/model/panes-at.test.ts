import { describe, expect, it } from "vitest";
import type { ClipDocument } from "./document";
import type { CropAndLayout } from "./document-frame";
import { makeDocument, sequenceEntry, SPAN } from "./document-fixture";
import { momentOf } from "./playhead-framing";
import { clipsWithFraming, framingWith, panesAt } from "./panes-at";

const base = makeDocument();
const twoPanes: Partial<CropAndLayout> = {
  layout: "split_screen",
  panes: [
    {
      cell: { x: 0, y: 0, width: 1, height: 0.5 },
      keyframes: [{ time: 0, crop: { x: 0, y: 0, width: 0.5, height: 0.5 }, punch: 1 }],
    },
    {
      cell: { x: 0, y: 0.5, width: 1, height: 0.5 },
      keyframes: [{ time: 0, crop: { x: 0.5, y: 0.5, width: 0.5, height: 0.5 }, punch: 1 }],
    },
  ],
};
const withFrame = (frame: Partial<ClipDocument["frame"]>) => makeDocument({ frame: { ...base.frame, ...frame } });
const withCut = (framing: ClipDocument["sequence"][number]["framing"]) =>
  makeDocument({ sequence: [sequenceEntry("clip-0", SPAN, { framing })] });

describe("the panes at the playhead", () => {
  it.each<[string, ClipDocument, unknown]>([
    [
      "the engine's two panes, each its crop",
      withFrame(twoPanes),
      {
        kind: "boxes",
        layout: "split_screen",
        boxes: [
          { x: 0.25, y: 0.25, zoom: 2, shape: 1.7778 },
          { x: 0.75, y: 0.75, zoom: 2, shape: 1.7778 },
        ],
      },
    ],
    [
      "a cut's own boxes",
      withCut({ kind: "layout", layout: "grid", frame: null, boxes: [{ x: 0.3, y: 0.4, zoom: 1.5 }] }),
      { kind: "boxes", layout: "grid", boxes: [{ x: 0.3, y: 0.4, zoom: 1.5 }], shapes: [9 / 16] },
    ],
    [
      "a cut with a layout the engine has not framed yet",
      withCut({ kind: "layout", layout: "screenshare", frame: null }),
      {
        kind: "boxes",
        boxes: [
          { x: 0.25, y: 0.5, zoom: 1 },
          { x: 0.75, y: 0.5, zoom: 1 },
        ],
        shapes: [1.125, 1.125],
      },
    ],
    [
      "the clip's one window just switched to screen share: a row each, the second spread in",
      withFrame({
        layout: "screenshare",
        panes: [],
        keyframes: [{ timeMs: 0, x: 0.2, y: 0, punch: 1 }],
        cropWidth: 0.3,
        cropHeight: 1,
      }),
      {
        kind: "boxes",
        layout: "screenshare",
        boxes: [
          { x: 0.35, y: 0.5, zoom: 1 },
          { x: 0.75, y: 0.5, zoom: 1 },
        ],
      },
    ],
    [
      "a gameplay cut with more boxes than its two rows",
      withCut({
        kind: "layout",
        layout: "gameplay",
        frame: null,
        boxes: [
          { x: 0.2, y: 0.5, zoom: 1 },
          { x: 0.5, y: 0.5, zoom: 1 },
          { x: 0.8, y: 0.5, zoom: 1 },
        ],
      }),
      {
        kind: "boxes",
        boxes: [
          { x: 0.2, y: 0.5, zoom: 1 },
          { x: 0.5, y: 0.5, zoom: 1 },
        ],
      },
    ],
    [
      "a filled cut",
      withCut({ kind: "fill", x: 0.2, y: 0.6 }),
      { kind: "fill", box: { x: 0.2, y: 0.6, zoom: 1 }, shape: 9 / 16 },
    ],
    [
      "a pane each over a video below",
      withFrame({ ...twoPanes, filler: { path: "/v.mp4", fromMs: 0, name: "v", url: null, proxyUrl: null, durationMs: 1 } }),
      { kind: "boxes", videoBelow: true },
    ],
  ])("%s", (_label, view, expected) => expect(panesAt(momentOf(view, 0))).toMatchObject(expected as object));

  it("gives a filled cut the point its box is centred on, and a boxed cut its boxes", () => {
    const view = withCut({ kind: "fill", x: 0.2, y: 0.6 });
    const panes = panesAt(momentOf(view, 0));
    if (panes?.kind !== "fill") throw new Error("a filled cut has one box");
    const moved = { x: 0.7, y: 0.5, zoom: 1 };
    expect(clipsWithFraming(view, panes.cutId, framingWith(panes, [moved]))[0].framing).toEqual({ kind: "fill", x: 0.7, y: 0.5 });
  });
});
