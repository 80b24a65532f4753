import { describe, expect, it } from "vitest";
import type { PreviewQuality } from "../../session/preferences";
import { blurRadius, blurWay, previewScale } from "./paint";

describe("the blur", () => {
  it.each([
    [1080, 65],
    [405, 24],
    [8, 0],
  ])("on a surface %i px wide reaches %i px", (width, radius) => {
    expect(blurRadius(width)).toBe(radius);
  });

  it.each<[string, object, "filter" | "shrink"]>([
    ["a surface with filters blurs by filter", { filter: "none" }, "filter"],
    ["a surface without them draws small and back up", {}, "shrink"],
  ])("%s", (_name, context, way) => {
    expect(blurWay(context)).toBe(way);
  });
});

describe("the preview's resolution", () => {
  it.each<[PreviewQuality, boolean, number]>([
    ["auto", true, 0.5],
    ["auto", false, 1],
    ["full", true, 1],
    ["half", false, 0.5],
    ["quarter", true, 0.25],
  ])("%s, playing %s: %f of the frame's pixels", (quality, playing, scale) => {
    expect(previewScale(quality, playing)).toBe(scale);
  });
});
