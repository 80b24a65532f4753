import { describe, expect, it } from "vitest";
import { clampPunch, maxPunchForZoom } from "./change";
import type { ManualFraming, ManualKeyframe } from "./document-frame";
import {
  addPositionAt,
  currentZoom,
  engineWindowAt,
  shapeWindow,
  withoutPosition,
  withPunch,
  withZoom,
  type FrameFraming,
  type RecordingFacts,
} from "./framing";

const WIDE: RecordingFacts = { width: 1920, height: 1080, frameRate: 30, spanStartMs: 10_000 };

const frameOf = (over: Partial<FrameFraming> = {}): FrameFraming => ({
  aspectRatio: "9:16",
  layout: "active_speaker",
  manual: null,
  keyframes: [],
  cropWidth: 1,
  cropHeight: 1,
  ...over,
});

const at = (sourceMs: number, punch = 1, x = 0.5, y = 0.5): ManualKeyframe => ({ sourceMs, x, y, punch });
const hand = (zoom: number, keyframes: ManualKeyframe[]): ManualFraming => ({ zoom, keyframes, automatic: "grid" });

describe("zoom and punch bounds", () => {
  it.each<[number, number]>([
    [1, 3],
    [1.5, 2.66],
    [2, 2],
    [3, 1.33],
    [4, 1],
  ])("at zoom %s the punch goes up to %s", (zoom, most) => {
    expect(maxPunchForZoom(zoom)).toBe(most);
  });

  it.each<[number, number, number]>([
    [2.5, 3, 1.33],
    [2.5, 1, 2.5],
    [0.5, 1, 1],
  ])("punch %s at zoom %s is held at %s", (punch, zoom, held) => {
    expect(clampPunch(punch, zoom)).toBe(held);
  });
});

describe("the window of the clip's shape", () => {
  it.each<[string, string, { width: number; height: number }, { width: number; height: number }]>([
    ["a vertical clip of a wide recording", "9:16", WIDE, { width: 0.31640625, height: 1 }],
    ["the recording's own shape", "16:9", WIDE, { width: 1, height: 1 }],
    ["a square clip of a tall recording", "1:1", { width: 1080, height: 1920 }, { width: 1, height: 0.5625 }],
    ["an unreadable shape of an unmeasured recording", "abc", { width: 0, height: 0 }, { width: 0.31640625, height: 1 }],
    ["a shape with a zero", "0:16", WIDE, { width: 0.31640625, height: 1 }],
  ])("%s", (_case, shape, recording, window) => {
    expect(shapeWindow(shape, recording)).toEqual(window);
  });

  it.each<[string, Partial<FrameFraming>, number]>([
    [
      "the hand framing's zoom",
      { manual: hand(2.5, []), cropHeight: 0.2, keyframes: [{ timeMs: 0, x: 0, y: 0, punch: 1 }] },
      2.5,
    ],
    ["1 without the engine's keyframes", { cropHeight: 0.5 }, 1],
    ["the engine's window against the widest", { cropHeight: 0.5, keyframes: [{ timeMs: 0, x: 0, y: 0, punch: 1 }] }, 2],
  ])("the current zoom is %s", (_case, frame, zoom) => {
    expect(currentZoom(frameOf(frame), WIDE)).toBe(zoom);
  });
});

describe("changing the hand framing", () => {
  it("re-clamps punches from the positions the zoom run began with", () => {
    const before = frameOf({ manual: hand(1, [at(11_000, 2.5), at(12_000, 1.2)]) });
    const raised = withZoom(before, 3);
    expect(raised).toEqual(hand(3, [at(11_000, 1.33), at(12_000, 1.2)]));
    expect(withZoom(before, 1)).toEqual(hand(1, [at(11_000, 2.5), at(12_000, 1.2)]));
  });

  it("a first zoom starts from no positions and goes back to the frame's layout", () => {
    expect(withZoom(frameOf({ layout: "action_crop" }), 1.5)).toEqual({ zoom: 1.5, keyframes: [], automatic: "action_crop" });
  });

  it("punch and removal act on the position at exactly that time", () => {
    const framing = hand(2, [at(11_000, 1.5), at(11_001, 1.5)]);
    expect(withPunch(framing, 11_000, 2.7).keyframes).toEqual([at(11_000, 2), at(11_001, 1.5)]);
    expect(withoutPosition(framing, 11_001).keyframes).toEqual([at(11_000, 1.5)]);
    expect(withoutPosition(framing, 11_002)).toEqual(framing);
  });
});

describe("the engine's window at a time", () => {
  const frame = frameOf({
    cropWidth: 0.3,
    cropHeight: 0.6,
    keyframes: [
      { timeMs: 1000, x: 0.4, y: 0.2, punch: 1.5 },
      { timeMs: 0, x: 0, y: 0, punch: 1 },
    ],
  });

  it.each<[number, { x: number; y: number; punch: number }]>([
    [-100, { x: 0.15, y: 0.3, punch: 1 }],
    [500, { x: 0.35, y: 0.4, punch: 1 }],
    [1000, { x: 0.55, y: 0.5, punch: 1.5 }],
    [5000, { x: 0.55, y: 0.5, punch: 1.5 }],
  ])("at %d ms in the span", (spanMs, window) => {
    const found = engineWindowAt(frame, spanMs)!;
    expect(found.x).toBeCloseTo(window.x, 9);
    expect(found.y).toBeCloseTo(window.y, 9);
    expect(found.punch).toBe(window.punch);
  });

  it("is none without keyframes", () => {
    expect(engineWindowAt(frameOf(), 0)).toBeNull();
  });
});

describe("keeping the framing at the playhead", () => {
  const straight = (sourceMs: number) => sourceMs - WIDE.spanStartMs;
  const double = (sourceMs: number) => (sourceMs - WIDE.spanStartMs) / 2;
  const cutOut = () => null;

  it("starts a hand framing at the engine's window, zoom and layout", () => {
    const frame = frameOf({ cropHeight: 0.5, cropWidth: 0.25, keyframes: [{ timeMs: 0, x: 0.1, y: 0.2, punch: 1.2 }] });
    expect(addPositionAt(frame, WIDE, 10_400.6, straight)).toEqual({
      zoom: 2,
      keyframes: [{ sourceMs: 10_401, x: 0.225, y: 0.45, punch: 1.2 }],
      automatic: "active_speaker",
    });
  });

  it("centres a position without the engine's keyframes", () => {
    expect(addPositionAt(frameOf({ manual: hand(1, []) }), WIDE, 10_000, straight).keyframes).toEqual([at(10_000)]);
  });

  it.each<[string, number, (ms: number) => number | null, number | null, ManualKeyframe[]]>([
    ["half a frame on the clip replaces the position and keeps its punch", 11_016, straight, 30, [at(11_016, 2)]],
    ["more than half a frame adds a position", 11_017, straight, 30, [at(11_000, 2), at(11_017)]],
    ["at double speed twice the recording time is one clip frame", 11_030, double, 30, [at(11_030, 2)]],
    ["an unknown frame rate counts 30 frames a second", 11_016, straight, null, [at(11_016, 2)]],
    ["a cut-out moment compares recording times", 11_010, cutOut, 30, [at(11_010, 2)]],
    ["at 60 frames a second the tolerance halves", 11_010, straight, 60, [at(11_000, 2), at(11_010)]],
  ])("%s", (_case, playhead, clipTimeOf, frameRate, positions) => {
    const frame = frameOf({ manual: hand(1, [at(11_000, 2)]) });
    expect(addPositionAt(frame, { ...WIDE, frameRate }, playhead, clipTimeOf).keyframes).toEqual(positions);
  });

  it("keeps positions sorted and drops the earliest past 200", () => {
    const full = Array.from({ length: 200 }, (_, i) => at(20_000 + i * 100));
    const framing = addPositionAt(frameOf({ manual: hand(1, full) }), WIDE, 15_000, straight);
    expect(framing.keyframes).toHaveLength(200);
    expect(framing.keyframes[0].sourceMs).toBe(20_000);
    const later = addPositionAt(frameOf({ manual: hand(1, full) }), WIDE, 50_000, straight);
    expect(later.keyframes[0].sourceMs).toBe(20_100);
    expect(later.keyframes.at(-1)!.sourceMs).toBe(50_000);
  });
});
