import { describe, expect, it } from "vitest";
import type { OverlayMotion } from "./document-layers";
import { DEFAULT_MOTION, type MotionState, motionAt } from "./motion";

const motion = (enter: string, exit: string, ms = 400): OverlayMotion => ({ enter, exit, ms });
const state = (opacity: number, dx = 0, dy = 0): MotionState => ({ opacity, dx, dy });

describe("an overlay's motion", () => {
  it.each<[string, [number, number], OverlayMotion, number, MotionState]>([
    ["a fade on a 600 ms overlay moves for 300 ms: 100 ms in", [1000, 1600], motion("fade", "none"), 1100, state(0.3333)],
    ["a slide up at its start", [1000, 1600], motion("slide_up", "none"), 1000, state(0, 0, 0.08)],
    ["a slide up 300 ms in, in place", [1000, 1600], motion("slide_up", "none"), 1300, state(1)],
    ["a slide from the right at its start", [0, 1000], motion("slide_left", "none"), 0, state(0, 0.08)],
    ["a slide from the right halfway in", [0, 1000], motion("slide_left", "none"), 200, state(0.5, 0.04)],
    ["a 1,000 ms overlay is still between its movements", [0, 1000], motion("slide_left", "slide_left"), 600, state(1)],
    ["leaving to the left halfway out", [0, 1000], motion("none", "slide_left"), 800, state(0.5, -0.04)],
    ["leaving upwards at its end", [0, 1000], motion("none", "slide_up"), 1000, state(0, 0, -0.08)],
    ["a 500 ms overlay moves over 250 ms", [0, 500], motion("fade", "fade"), 125, state(0.5)],
    ["and leaves over its last 250 ms", [0, 500], motion("fade", "fade"), 375, state(0.5)],
    ["before its start, an entering overlay is hidden", [1000, 2000], motion("fade", "none"), 900, state(0)],
    ["without motion it is always shown", [0, 1000], DEFAULT_MOTION, 0, state(1)],
    ["a 1 ms overlay is shown fully and still", [0, 1], motion("slide_up", "fade"), 0, state(1)],
  ])("%s", (_case, [start, end], given, t, expected) => {
    expect(motionAt({ start, end }, given, t)).toEqual(expected);
  });
});
