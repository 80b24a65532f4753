import { describe, expect, it } from "vitest";
import { type Layer, transitionLayers } from "./transitions";

const W = 1080;
const H = 1920;
const leaving = (change: Partial<Layer> = {}): Layer => ({
  piece: "leaving",
  opacity: 1,
  dx: 0,
  dy: 0,
  scale: 1,
  clip: null,
  ...change,
});
const entering = (change: Partial<Layer> = {}): Layer => ({ ...leaving(change), piece: "entering" });

describe("a transition in the preview", () => {
  it.each<[string, string, number, Layer[]]>([
    ["a dissolve shows the new piece over the old at its progress", "crossfade", 0.25, [leaving(), entering({ opacity: 0.25 })]],
    ["an unknown kind dissolves", "spin", 0.25, [leaving(), entering({ opacity: 0.25 })]],
    ["pixelate dissolves", "pixelize", 0.6, [leaving(), entering({ opacity: 0.6 })]],
    ["to black: the old piece darkens over the first half", "dip_to_black", 0.25, [leaving({ opacity: 0.5 })]],
    ["to black: the new piece comes out of black over the second", "dip_to_black", 0.75, [entering({ opacity: 0.5 })]],
    [
      "wipe left reveals the new piece from the right edge",
      "wipe_left",
      0.25,
      [leaving(), entering({ clip: { kind: "rect", x: 810, y: 0, width: 270, height: H } })],
    ],
    [
      "wipe right reveals it from the left edge",
      "wipe_right",
      0.25,
      [leaving(), entering({ clip: { kind: "rect", x: 0, y: 0, width: 270, height: H } })],
    ],
    ["slide left: the new piece follows from the right", "slide_left", 0.25, [leaving({ dx: -270 }), entering({ dx: 810 })]],
    ["slide right: the mirror", "slide_right", 0.25, [leaving({ dx: 270 }), entering({ dx: -810 })]],
    ["slide up: the new piece comes from below", "slide_up", 0.25, [leaving({ dy: -480 }), entering({ dy: 1440 })]],
    [
      "circle opens to half the diagonal",
      "circle_open",
      1,
      [leaving(), entering({ clip: { kind: "circle", radius: Math.hypot(W, H) / 2 } })],
    ],
    [
      "zoom draws the old piece growing and fading over the new",
      "zoom_in",
      0.25,
      [entering(), leaving({ scale: 1.25, opacity: 0.75 })],
    ],
    ["progress past the end is held at 1", "crossfade", 1.5, [leaving(), entering({ opacity: 1 })]],
  ])("%s", (_case, kind, progress, layers) => {
    expect(transitionLayers(kind, progress, W, H)).toEqual(layers);
  });
});
