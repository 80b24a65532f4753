import { describe, expect, it } from "vitest";
import type { ClipDocument } from "../../model/document";
import type { CropAndLayout, EnginePane, FrameSection, PieceFraming } from "../../model/document-frame";
import { makeDocument, mediaEntry, sequenceEntry, SPAN } from "../../model/document-fixture";
import { type Piece, timelinePieces } from "../../model/timeline";
import { layoutCells } from "../../model/cells";
import { isPlainWindow, pictureBoxOf, pictureSizeOf, planRegions, type Rect, type Region, regionsInWindow } from "./regions";

const FRAME = { width: 1080, height: 1920 };
const WIDE = { width: 1920, height: 1080 };
// 9:16 of a 16:9 picture: the full height and this share of the width (rounded as the regions are compared).
const TALL = 0.31640625;
const TALL_SHOWN = 0.3164;
const STAGE: Rect = { x: 0, y: 0, width: 1080, height: 1920 };
// The whole 16:9 picture contained in the 9:16 frame.
const LETTERBOXED: Rect = { x: 0, y: 656.25, width: 1080, height: 607.5 };
const WHOLE: Rect = { x: 0, y: 0, width: 1, height: 1 };

const round = (rect: Rect): Rect => {
  const r = (value: number) => Math.round(value * 10_000) / 10_000 + 0;
  return { x: r(rect.x), y: r(rect.y), width: r(rect.width), height: r(rect.height) };
};
const rounded = (regions: Region[]) =>
  regions.map((region) => ({ ...region, source: round(region.source), dest: round(region.dest) }));
const region = (source: Rect, dest: Rect, members: Partial<Region> = {}): Region => ({
  picture: "piece",
  blurred: false,
  source,
  dest,
  ...members,
});

/** A crop keyframe as the engine writes it into a pane. */
const key = (time: number, x: number, y: number, width: number, height: number) => ({
  time,
  crop: { x, y, width, height },
  punch: 1,
});
const pane = (cell: Rect, ...keyframes: ReturnType<typeof key>[]): EnginePane => ({ cell, keyframes });

const FILLER = {
  path: "/media/below.mp4",
  fromMs: 0,
  name: "below.mp4",
  url: "/asset/media/below.mp4",
  proxyUrl: null,
  durationMs: 4000,
};

/** The clip's only piece of the recording, with the frame's members replaced. */
function clipWith(frame: Partial<FrameSection>, framing: PieceFraming = { kind: "auto" }) {
  const view = makeDocument({ sequence: [sequenceEntry("clip-0", SPAN, { framing })] });
  view.frame = { ...view.frame, ...frame };
  return { view, piece: timelinePieces(view)[0] };
}

const regionsOf = (
  { view, piece }: { view: ClipDocument; piece: Piece },
  { surface = FRAME, filler = null as { width: number; height: number } | null, t = 0 } = {},
) => rounded(planRegions({ view, piece, t, surface, picture: WIDE, filler }));

describe("the regions a piece of the recording is drawn in", () => {
  it.each<[string, Partial<FrameSection>, Region[]]>([
    [
      "the engine's moving crop fills the frame",
      { layout: "active_speaker", keyframes: [{ timeMs: 0, x: 0.3, y: 0, punch: 1 }], cropWidth: TALL, cropHeight: 1 },
      [region({ x: 0.3, y: 0, width: TALL_SHOWN, height: 1 }, STAGE)],
    ],
    ["bars: the whole frame contained", { layout: "letterbox" }, [region(WHOLE, LETTERBOXED)]],
    [
      "blurred edges: the whole frame over a blurred copy covering the frame",
      { layout: "blurred_background" },
      [region({ x: 0.3418, y: 0, width: TALL_SHOWN, height: 1 }, STAGE, { blurred: true }), region(WHOLE, LETTERBOXED)],
    ],
    [
      "fitted: the still crop contained over a blurred copy of itself",
      {
        layout: "active_speaker",
        fitted: true,
        keyframes: [{ timeMs: 0, x: 0.2, y: 0, punch: 1 }],
        cropWidth: 0.3,
        cropHeight: 1,
      },
      [
        region({ x: 0.2, y: 0.0259, width: 0.3, height: 0.9481 }, STAGE, { blurred: true }),
        region({ x: 0.2, y: 0, width: 0.3, height: 1 }, { x: 28, y: 0, width: 1024, height: 1920 }),
      ],
    ],
    [
      "a strip: the crop above, the whole frame contained in the strip below",
      {
        layout: "action_over_frame",
        frameStrip: 608 / 1920,
        keyframes: [{ timeMs: 0, x: 0.25, y: 0, punch: 1 }],
        cropWidth: 0.5,
        cropHeight: 1,
      },
      [
        region({ x: 0.2685, y: 0, width: 0.463, height: 1 }, { x: 0, y: 0, width: 1080, height: 1312 }),
        region(WHOLE, { x: 0, y: 1312.25, width: 1080, height: 607.5 }),
      ],
    ],
  ])("%s", (_name, frame, expected) => {
    expect(regionsOf(clipWith(frame))).toEqual(expected);
  });

  it("a grid of 4 puts each pane's crop in its cell of a 2 × 2 grid", () => {
    const panes = [0, 1, 2, 3].map((index) => pane(WHOLE, key(0, index * 0.25, 0.1, 0.2, 0.5)));
    const cells = regionsOf(clipWith({ layout: "grid", panes })).map((each) => each.dest);
    expect(cells).toEqual([
      { x: 0, y: 0, width: 540, height: 960 },
      { x: 540, y: 0, width: 540, height: 960 },
      { x: 0, y: 960, width: 540, height: 960 },
      { x: 540, y: 960, width: 540, height: 960 },
    ]);
    // Each cell shows its own crop: the cell's shape, as tall as the crop, around the crop's centre.
    expect(regionsOf(clipWith({ layout: "grid", panes }))[1].source).toEqual({ x: 0.2709, y: 0.1, width: 0.1582, height: 0.5 });
  });

  it.each<[string, string, number, { width: number; height: number }, number[]]>([
    ["screen share halves the height", "screenshare", 2, FRAME, [960, 960]],
    ["gameplay gives the band 0.3 and the game 0.7", "gameplay", 2, FRAME, [576, 1344]],
    ["gameplay rounds the band to even px", "gameplay", 2, { width: 406, height: 722 }, [216, 506]],
    ["three panes make one column", "grid", 3, FRAME, [640, 640, 640]],
  ])("%s", (_name, layout, count, surface, heights) => {
    const cells = layoutCells(layout, count, 0, surface);
    expect(cells.map((cell) => cell.height)).toEqual(heights);
    expect(cells.every((cell) => cell.x === 0 && cell.width === surface.width)).toBe(true);
    expect(cells.map((cell) => cell.y)).toEqual(heights.map((_, index) => heights.slice(0, index).reduce((a, b) => a + b, 0)));
  });

  it("a moving pane crop glides between its keyframes", () => {
    const panes = [pane(WHOLE, key(0, 0, 0, 0.2, 0.5), key(1000, 0.4, 0, 0.2, 0.5)), pane(WHOLE, key(0, 0.5, 0.5, 0.2, 0.5))];
    const clip = clipWith({ layout: "screenshare", panes });
    const left = (t: number) => regionsOf(clip, { t })[0].source.x;
    // The window (the cell's 9:8 shape at half the height) is 0.3164 wide; halfway its centre is at 0.2 + 0.1.
    expect([left(0), left(500), left(1000)]).toEqual([0, 0.1418, 0.3418]);
  });

  describe("with a video below", () => {
    const split = {
      layout: "split_screen",
      filler: FILLER,
      keyframes: [{ timeMs: 0, x: 0.3, y: 0, punch: 1 }],
      cropWidth: TALL,
      cropHeight: 1,
    };

    it("keeps the recording in the top half and covers the rest with the video below", () => {
      expect(regionsOf(clipWith(split), { filler: { width: 1280, height: 720 } })).toEqual([
        region({ x: 0.1418, y: 0, width: 0.6328, height: 1 }, { x: 0, y: 0, width: 1080, height: 960 }),
        region({ x: 0.1836, y: 0, width: 0.6328, height: 1 }, { x: 0, y: 960, width: 1080, height: 960 }, { picture: "filler" }),
      ]);
    });

    it("draws only the recording while the video below is loading", () => {
      expect(regionsOf(clipWith(split)).map((each) => each.picture)).toEqual(["piece"]);
    });

    it("keeps a cut's own first box in the top half, over the video below", () => {
      const framing: PieceFraming = {
        kind: "layout",
        layout: "split_screen",
        frame: null,
        boxes: [{ x: 0.75, y: 0.5, zoom: 2 }],
      };
      expect(regionsOf(clipWith(split, framing), { filler: { width: 1280, height: 720 } })).toEqual([
        region({ x: 0.5918, y: 0.25, width: 0.3164, height: 0.5 }, { x: 0, y: 0, width: 1080, height: 960 }),
        region({ x: 0.1836, y: 0, width: 0.6328, height: 1 }, { x: 0, y: 960, width: 1080, height: 960 }, { picture: "filler" }),
      ]);
    });

    it("is not drawn by a layout without a strip for it", () => {
      expect(regionsOf(clipWith({ ...split, layout: "active_speaker" }), { filler: WIDE })).toHaveLength(1);
    });
  });

  it("a cut with a layout of its own is drawn by its own shot", () => {
    const shot: CropAndLayout = { layout: "letterbox", keyframes: [], cropWidth: 1, cropHeight: 1, panes: [], frameStrip: 0 };
    expect(regionsOf(clipWith({ layout: "active_speaker" }, { kind: "layout", layout: "letterbox", frame: shot }))).toEqual([
      region(WHOLE, LETTERBOXED),
    ]);
  });

  it("a cut with boxes of its own shows each box's part of the recording in its pane, whatever the clip's hand window", () => {
    const boxes = [
      { x: 0.25, y: 0.5, zoom: 1 },
      { x: 0.75, y: 0.5, zoom: 2 },
    ];
    const manual = { zoom: 2, keyframes: [{ sourceMs: SPAN.start, x: 0.5, y: 0.5, punch: 1 }], automatic: "active_speaker" };
    const framing: PieceFraming = { kind: "layout", layout: "split_screen", frame: null, boxes };
    expect(regionsOf(clipWith({ layout: "active_speaker", manual }, framing))).toEqual([
      region({ x: 0, y: 0, width: 0.6328, height: 1 }, { x: 0, y: 0, width: 1080, height: 960 }),
      region({ x: 0.5918, y: 0.25, width: 0.3164, height: 0.5 }, { x: 0, y: 960, width: 1080, height: 960 }),
    ]);
  });

  it("framing by hand wins over the layout's drawing", () => {
    const manual = { zoom: 1, keyframes: [{ sourceMs: SPAN.start, x: 0.5, y: 0.5, punch: 1 }], automatic: "blurred_background" };
    expect(regionsOf(clipWith({ layout: "blurred_background", manual }))).toEqual([
      region({ x: 0.3418, y: 0, width: TALL_SHOWN, height: 1 }, STAGE),
    ]);
  });
});

describe("the regions of other pieces", () => {
  const pieceOf = (framing: PieceFraming, media: number | null = null) => {
    const view = makeDocument({
      media: [mediaEntry("/media/b-roll.mp4")],
      sequence: [sequenceEntry("clip-0", { start: 0, end: 4000 }, { media, framing })],
    });
    return { view, piece: timelinePieces(view)[0] };
  };

  it.each<[string, PieceFraming, number | null, Region[]]>([
    ["borrowed footage is contained", { kind: "auto" }, 0, [region(WHOLE, LETTERBOXED)]],
    ["fit draws the recording whole", { kind: "fit" }, null, [region(WHOLE, LETTERBOXED)]],
    [
      "fill covers the frame around its point",
      { kind: "fill", x: 0.1, y: 0.5 },
      null,
      [region({ x: 0, y: 0, width: TALL_SHOWN, height: 1 }, STAGE)],
    ],
  ])("%s", (_name, framing, media, expected) => {
    expect(regionsOf(pieceOf(framing, media))).toEqual(expected);
  });
});

describe("a picture of unknown size", () => {
  const unmeasured = () => {
    const clip = clipWith({ layout: "letterbox" });
    clip.view.source = { ...clip.view.source, width: 0, height: 0 };
    return clip;
  };

  it("takes the loaded video's own size when the document does not know it", () => {
    const { view, piece } = unmeasured();
    expect(pictureSizeOf(view, piece, { width: 640, height: 360 })).toEqual({ width: 640, height: 360 });
    expect(pictureSizeOf(view, piece, null)).toBeNull();
    expect(pictureSizeOf(clipWith({}).view, piece, { width: 640, height: 360 })).toEqual(WIDE);
  });

  it("draws nothing until some size is known", () => {
    const { view, piece } = unmeasured();
    expect(planRegions({ view, piece, t: 0, surface: FRAME, picture: null, filler: null })).toEqual([]);
  });
});

describe("drawing a region as a positioned picture", () => {
  it.each<[string, boolean, Partial<FrameSection>, PieceFraming]>([
    ["the engine's moving crop", true, { layout: "active_speaker" }, { kind: "auto" }],
    ["fill around a point off the centre", true, { layout: "active_speaker" }, { kind: "fill", x: 0.37, y: 0.5 }],
    ["fit", true, { layout: "active_speaker" }, { kind: "fit" }],
    ["bars", true, { layout: "letterbox" }, { kind: "auto" }],
    [
      "a crop a hair narrower than the frame's shape",
      true,
      { layout: "fill", keyframes: [{ timeMs: 0, x: 0.341, y: 0, punch: 1 }], cropWidth: 0.316, cropHeight: 1 },
      { kind: "auto" },
    ],
    ["blurred edges", false, { layout: "blurred_background" }, { kind: "auto" }],
  ])("%s, on a stage of odd size, is a plain window: %s", (_name, plain, frame, framing) => {
    const { view, piece } = clipWith(frame, framing);
    // Here the covering crop's edges land a rounding error off the stage's.
    const stage = { width: 201, height: 357 };
    const regions = planRegions({ view, piece, t: 700, surface: stage, picture: WIDE, filler: null });
    expect(isPlainWindow(regions, stage)).toBe(plain);
  });

  const TOP_HALF = { x: 0, y: 0, width: 1080, height: 960 };
  it.each<[string, boolean, Region[]]>([
    ["a window filling the stage", true, [region({ x: 0.3, y: 0, width: TALL, height: 1 }, STAGE)]],
    ["the whole picture contained", true, [region(WHOLE, LETTERBOXED)]],
    ["a window in the top half only", false, [region({ x: 0.3, y: 0, width: 0.6, height: 1 }, TOP_HALF)]],
    ["a blurred background", false, [region(WHOLE, STAGE, { blurred: true }), region(WHOLE, LETTERBOXED)]],
    ["panes", false, [region(WHOLE, TOP_HALF), region(WHOLE, { ...TOP_HALF, y: 960 })]],
    ["the video below alone", false, [region(WHOLE, STAGE, { picture: "filler" })]],
  ])("%s: plain %s", (_name, plain, regions) => {
    expect(isPlainWindow(regions, FRAME)).toBe(plain);
  });

  it("lays the whole picture so that the region's source lands on its destination", () => {
    expect(pictureBoxOf(region({ x: 0.25, y: 0.5, width: 0.5, height: 0.5 }, { x: 10, y: 0, width: 100, height: 50 }))).toEqual({
      left: -40,
      top: -50,
      width: 200,
      height: 100,
    });
  });
});

describe("the stage's picture in a smaller window", () => {
  it("covers the window with the whole stage, centred", () => {
    const stage = { width: 1000, height: 2000 };
    const regions = [region(WHOLE, { x: 0, y: 500, width: 1000, height: 1000 })];
    // A square window: the stage at 0.4, its top and bottom cut off; a tall one: at 0.5, its sides cut off.
    expect(regionsInWindow(regions, stage, { width: 400, height: 400 })[0].dest).toEqual({ x: 0, y: 0, width: 400, height: 400 });
    expect(regionsInWindow(regions, stage, { width: 400, height: 1000 })[0].dest).toEqual({
      x: -50,
      y: 250,
      width: 500,
      height: 500,
    });
  });
});
