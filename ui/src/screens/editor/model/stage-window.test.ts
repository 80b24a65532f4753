import { describe, expect, it } from "vitest";
import type { ManualKeyframe } from "./document-frame";
import type { FrameFraming, RecordingFacts } from "./framing";
import { levelDb, FLOOR_DB } from "../canvas/level";
import {
  canvasSize,
  containedBox,
  cornerPictureBox,
  coveringBox,
  croppedPictureBox,
  draggedCrop,
  stageSize,
  type StageWindow,
  stageWindowAt,
  wheelZoom,
} from "./stage-window";

const WIDE: RecordingFacts = { width: 1920, height: 1080, frameRate: 30, spanStartMs: 10_000 };
// 9:16 of a 16:9 recording: the full height and 0.31640625 of the width.
const TALL = (9 / 16) ** 2;

const frameOf = (over: Partial<FrameFraming> = {}): FrameFraming => ({
  aspectRatio: "9:16",
  layout: "active_speaker",
  manual: null,
  keyframes: [],
  cropWidth: 0,
  cropHeight: 0,
  ...over,
});
const at = (sourceMs: number, x: number, y = 0.5, punch = 1): ManualKeyframe => ({ sourceMs, x, y, punch });
const centred = (width: number, height: number, x = 0.5, y = 0.5): StageWindow => ({
  x: x - width / 2,
  y: y - height / 2,
  width,
  height,
});

describe("the stage's window on the recording", () => {
  it.each<[string, FrameFraming, number, StageWindow]>([
    ["unframed: the clip's shape in the middle", frameOf(), 12_000, centred(TALL, 1)],
    [
      "by hand: glides between positions, zoom and punch shrinking it",
      frameOf({ manual: { zoom: 2, automatic: "grid", keyframes: [at(10_000, 0.3), at(12_000, 0.5, 0.5, 1.5)] } }),
      11_000,
      centred(TALL / 2, 0.5, 0.4),
    ],
    [
      "by hand before the first position: held at the first",
      frameOf({ manual: { zoom: 1, automatic: "grid", keyframes: [at(15_000, 0.6)] } }),
      11_000,
      centred(TALL, 1, 0.6),
    ],
    [
      "by the engine's crop, timed in the span",
      frameOf({
        cropWidth: 0.25,
        cropHeight: 0.5,
        keyframes: [
          { timeMs: 0, x: 0.1, y: 0.1, punch: 1 },
          { timeMs: 2000, x: 0.5, y: 0.1, punch: 1 },
        ],
      }),
      11_000,
      { x: 0.3, y: 0.1, width: 0.25, height: 0.5 },
    ],
    [
      "pushed back inside the recording at its edge",
      frameOf({ manual: { zoom: 1, automatic: "grid", keyframes: [at(10_000, 0.98, 0.1)] } }),
      10_000,
      { x: 1 - TALL, y: 0, width: TALL, height: 1 },
    ],
  ])("%s", (_name, frame, sourceMs, expected) => {
    const window = stageWindowAt(frame, WIDE, sourceMs);
    for (const key of ["x", "y", "width", "height"] as const) expect(window[key]).toBeCloseTo(expected[key], 6);
  });

  it.each<[number, { width: number; height: number }, { width: number; height: number }]>([
    [9 / 16, { width: 800, height: 640 }, { width: 360, height: 640 }],
    [16 / 9, { width: 320, height: 640 }, { width: 320, height: 180 }],
    [1, { width: 0, height: 500 }, { width: 0, height: 0 }],
  ])("fits a %s stage into the room", (aspect, room, size) => {
    expect(stageSize(aspect, room)).toEqual(size);
  });
});

describe("the canvas's zoom", () => {
  const frame = { width: 1080, height: 1920 };
  const room = { width: 800, height: 640 };
  it.each<[string, 1 | 2 | "fit", number, { width: number; height: number }]>([
    ["fit fills the room", "fit", 1, { width: 360, height: 640 }],
    ["actual pixels on a screen of two device pixels each", 1, 2, { width: 540, height: 960 }],
    ["twice the pixels", 2, 1, { width: 2160, height: 3840 }],
  ])("%s", (_name, zoom, devicePixels, size) => {
    expect(canvasSize(zoom, frame, 9 / 16, room, devicePixels)).toEqual(size);
  });

  it("fits a frame of no known size", () => {
    expect(canvasSize(2, { width: 0, height: 0 }, 9 / 16, room, 1)).toEqual({ width: 360, height: 640 });
  });
});

describe("where a picture lies in a box", () => {
  const WIDE_PICTURE = { width: 1920, height: 1080 };
  it.each([
    ["contained: whole and centred", containedBox(WIDE_PICTURE, 360, 640), { left: 0, top: 218.75, width: 360, height: 202.5 }],
    ["covering: around the centre", coveringBox(WIDE_PICTURE, 360, 640), { left: -388.89, top: 0, width: 1137.78, height: 640 }],
    [
      "covering: around a point at the left",
      coveringBox(WIDE_PICTURE, 360, 640, 0.1),
      { left: 0, top: 0, width: 1137.78, height: 640 },
    ],
    [
      "covering: around a point right of centre",
      coveringBox(WIDE_PICTURE, 360, 640, 0.6),
      { left: -502.67, top: 0, width: 1137.78, height: 640 },
    ],
  ])("%s", (_name, box, expected) => {
    for (const key of ["left", "top", "width", "height"] as const) expect(box[key]).toBeCloseTo(expected[key], 1);
  });
});

describe("cropping an overlay's picture", () => {
  const PICTURE = { width: 400, height: 200 };
  it.each([
    [
      "the whole picture's middle square fills a square box",
      { x: 0.5, y: 0.5, zoom: 1 },
      { left: -50, top: 0, width: 200, height: 100 },
    ],
    ["zoom 2 shows half of that", { x: 0.5, y: 0.5, zoom: 2 }, { left: -150, top: -50, width: 400, height: 200 }],
    [
      "a centre past the edge is held inside the picture",
      { x: 0, y: 0.5, zoom: 2 },
      { left: 0, top: -50, width: 400, height: 200 },
    ],
    ["zoom above 4 is held at 4", { x: 0.5, y: 0.5, zoom: 9 }, { left: -350, top: -150, width: 800, height: 400 }],
  ])("%s", (_name, crop, expected) => {
    expect(croppedPictureBox(PICTURE, crop, 100, 100)).toEqual(expected);
  });

  it.each([
    ["dragging the picture right moves the window left", { x: 0.5, y: 0.5, zoom: 2 }, 40, 0, { x: 0.4, y: 0.5, zoom: 2 }],
    ["the window stops at the picture's edge", { x: 0.5, y: 0.5, zoom: 2 }, 1000, -1000, { x: 0.125, y: 0.75, zoom: 2 }],
    ["at zoom 1 a square box slides only across", { x: 0.5, y: 0.5, zoom: 1 }, 0, 50, { x: 0.5, y: 0.5, zoom: 1 }],
  ])("%s", (_name, crop, dx, dy, expected) => {
    expect(draggedCrop(crop, PICTURE, 100, 100, dx, dy)).toEqual(expected);
  });

  it.each([
    ["a wheel turn away zooms in", 1, -500, 2.72],
    ["a wheel turn towards zooms out, not below 1", 1.5, 500, 1],
    ["not above 4", 3.5, -500, 4],
  ])("%s", (_name, zoom, delta, expected) => {
    expect(wheelZoom(zoom, delta)).toBe(expected);
  });
});

describe("a picture in a corner", () => {
  const WHOLE = { x: 0.5, y: 0.5, zoom: 1 };
  it.each([
    [
      "a wide one shows whole against the top and right sides of its square",
      { width: 400, height: 200 },
      WHOLE,
      "top_right",
      { window: { left: 0, top: 0, width: 100, height: 50 }, picture: { left: 0, top: 0, width: 100, height: 50 } },
    ],
    [
      "a tall one against the bottom and left sides",
      { width: 100, height: 400 },
      WHOLE,
      "bottom_left",
      { window: { left: 0, top: 0, width: 25, height: 100 }, picture: { left: 0, top: 0, width: 25, height: 100 } },
    ],
    [
      "a wide one in a bottom corner sits on the bottom side",
      { width: 400, height: 200 },
      WHOLE,
      "bottom_right",
      { window: { left: 0, top: 50, width: 100, height: 50 }, picture: { left: 0, top: 0, width: 100, height: 50 } },
    ],
    [
      "zoom 2 shows the middle half, in the picture's own shape",
      { width: 400, height: 200 },
      { x: 0.5, y: 0.5, zoom: 2 },
      "top_left",
      { window: { left: 0, top: 0, width: 100, height: 50 }, picture: { left: -50, top: -25, width: 200, height: 100 } },
    ],
  ])("%s", (_name, picture, crop, corner, expected) => {
    expect(cornerPictureBox(picture, crop, 100, 100, corner)).toEqual(expected);
  });
});

describe("the level meter's reading", () => {
  it.each<[string, number[], number]>([
    ["silence sits on the floor", [0, 0, 0, 0], FLOOR_DB],
    ["full scale is 0 dB", [1, -1, 1, -1], 0],
    ["half scale is about -6 dB", [0.5, -0.5, 0.5, -0.5], 20 * Math.log10(0.5)],
    ["a whisper below the floor is held there", [1e-5, -1e-5], FLOOR_DB],
  ])("%s", (_name, samples, db) => {
    expect(levelDb(Float32Array.from(samples))).toBeCloseTo(db, 6);
  });
});
