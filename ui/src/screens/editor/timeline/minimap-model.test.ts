import { describe, expect, it } from "vitest";
import { centredScroll, minimapTime, visibleShare } from "./minimap-model";

describe("the minimap", () => {
  it.each([
    ["the start of a long timeline", 0, 500, 2000, { start: 0, size: 0.25 }],
    ["half way along", 1000, 500, 2000, { start: 0.5, size: 0.25 }],
    ["a view wider than the timeline", 0, 900, 600, { start: 0, size: 1 }],
    ["a scroll past the end held in", 1900, 500, 2000, { start: 0.75, size: 0.25 }],
    ["an empty timeline", 0, 500, 0, { start: 0, size: 1 }],
  ])("shows %s", (_label, left, width, timeline, share) => expect(visibleShare(left, width, timeline)).toEqual(share));

  it.each([
    [0.5, 60_000, 30_000],
    [-0.2, 60_000, 0],
    [1.3, 60_000, 60_000],
  ])("reads %d of the way along a %d ms clip as %d ms", (fraction, length, ms) => expect(minimapTime(fraction, length)).toBe(ms));

  it.each([
    ["in the middle of the view", 30_000, 2, 400, 160],
    ["never before the start", 5000, 2, 400, 0],
  ])("centres a time %s", (_label, ms, level, width, left) => expect(centredScroll(ms, level, width)).toBe(left));
});
