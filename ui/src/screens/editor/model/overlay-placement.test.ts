import { describe, expect, it } from "vitest";
import type { Area } from "./document";
import {
  cornerArea,
  type FrameShape,
  moveArea,
  overlayArea,
  type Placement,
  resizeArea,
  roundArea,
  snapLines,
  snapsNow,
} from "./overlay-placement";

const NO_ZONES = { top: 0, bottom: 0, left: 0, right: 0 };
const PORTRAIT: FrameShape = { width: 1080, height: 1920, safeZones: NO_ZONES };
const WITH_ZONES: FrameShape = { ...PORTRAIT, safeZones: { top: 0.08, bottom: 0.18, left: 0.05, right: 0.12 } };

const area = (x: number, y: number, width: number, height: number): Area => ({ x, y, width, height });

describe("where an overlay sits", () => {
  it.each<[string, string | null, number | null, FrameShape, Area]>([
    ["bottom right, on a frame without safe zones", "bottom_right", 0.12, PORTRAIT, area(0.84, 0.91, 0.12, 0.0675)],
    ["top left, inside the safe zones", "top_left", 0.12, WITH_ZONES, area(0.09, 0.1025, 0.12, 0.0675)],
    ["top right, inside the safe zones", "top_right", 0.2, WITH_ZONES, area(0.64, 0.1025, 0.2, 0.1125)],
    ["bottom left, with no scale given", "bottom_left", null, WITH_ZONES, area(0.09, 0.73, 0.12, 0.0675)],
    [
      "on a wide frame",
      "bottom_right",
      0.12,
      { width: 1920, height: 1080, safeZones: NO_ZONES },
      area(0.84, 0.7156, 0.12, 0.2133),
    ],
  ])("in a corner: %s", (_case, corner, scale, frame, expected) => {
    expect(cornerArea(corner, scale, frame)).toEqual(expected);
  });

  it.each<[string, Parameters<typeof overlayArea>[0], Area]>([
    [
      "fill takes the whole frame",
      { placement: "fill", area: area(0.1, 0.1, 0.2, 0.2), corner: null, scale: null },
      area(0, 0, 1, 1),
    ],
    [
      "rect takes its area",
      { placement: "rect", area: area(0.1, 0.35, 0.8, 0.14), corner: null, scale: null },
      area(0.1, 0.35, 0.8, 0.14),
    ],
    [
      "rect without an area takes the whole frame",
      { placement: "rect", area: null, corner: null, scale: null },
      area(0, 0, 1, 1),
    ],
    [
      "corner is placed by its corner",
      { placement: "corner", area: null, corner: "bottom_right", scale: 0.12 },
      area(0.84, 0.91, 0.12, 0.0675),
    ],
  ])("%s", (_case, overlay, expected) => {
    expect(overlayArea(overlay, PORTRAIT)).toEqual(expected);
  });
});

describe("moving and resizing an overlay", () => {
  const lines = snapLines(NO_ZONES, [area(0.65, 0.6, 0.3, 0.2)]);
  const placed = ({ area: moved, guides }: Placement) => ({ area: roundArea(moved), guides });

  it.each<[boolean, boolean, boolean]>([
    [true, false, true],
    [true, true, false],
    [false, false, false],
    [false, true, true],
  ])("with snapping %j and Alt held %j, it snaps: %j", (setting, alt, snaps) => {
    expect(snapsNow(setting, alt)).toBe(snaps);
  });

  it.each<[string, Area, [number, number], boolean, Placement]>([
    [
      "within 0.01 of the centre line it snaps onto the centre",
      area(0.3, 0.3, 0.2, 0.1),
      [0.09, 0],
      true,
      { area: area(0.4, 0.3, 0.2, 0.1), guides: { x: 0.5, y: null } },
    ],
    [
      "with Alt held it does not",
      area(0.3, 0.3, 0.2, 0.1),
      [0.09, 0],
      false,
      { area: area(0.39, 0.3, 0.2, 0.1), guides: { x: null, y: null } },
    ],
    [
      "its top snaps to another overlay's bottom",
      area(0.1, 0.3, 0.2, 0.1),
      [0, 0.495],
      true,
      { area: area(0.1, 0.8, 0.2, 0.1), guides: { x: null, y: 0.8 } },
    ],
    [
      "it stays inside the frame",
      area(0.1, 0.3, 0.2, 0.1),
      [0, -2],
      true,
      { area: area(0.1, 0, 0.2, 0.1), guides: { x: null, y: 0 } },
    ],
    [
      "the nearest of its edges wins",
      area(0.2, 0.2, 0.31, 0.1),
      [0.446, 0],
      true,
      { area: area(0.645, 0.2, 0.31, 0.1), guides: { x: 0.8, y: null } },
    ],
  ])("moved: %s", (_case, start, [dx, dy], snapping, expected) => {
    expect(placed(moveArea(start, dx, dy, snapping ? lines : null))).toEqual(expected);
  });

  it.each<[string, Area, string, [number, number], Placement]>([
    [
      "below 0.05 it stops at 0.05",
      area(0.2, 0.2, 0.3, 0.3),
      "bottom_right",
      [-0.5, -0.5],
      { area: area(0.2, 0.2, 0.05, 0.05), guides: { x: null, y: null } },
    ],
    [
      "a top left handle keeps the bottom right corner",
      area(0.2, 0.2, 0.3, 0.3),
      "top_left",
      [0.1, 0.03],
      { area: area(0.3, 0.23, 0.2, 0.27), guides: { x: null, y: null } },
    ],
    [
      "it cannot grow past the frame",
      area(0.2, 0.2, 0.3, 0.3),
      "bottom_right",
      [2, 2],
      { area: area(0.2, 0.2, 0.8, 0.8), guides: { x: null, y: null } },
    ],
    [
      "the dragged corner snaps to a line",
      area(0.2, 0.2, 0.3, 0.25),
      "bottom_right",
      [0.442, 0],
      { area: area(0.2, 0.2, 0.75, 0.25), guides: { x: 0.95, y: null } },
    ],
  ])("resized: %s", (_case, start, corner, [dx, dy], expected) => {
    expect(placed(resizeArea(start, corner, dx, dy, lines))).toEqual(expected);
  });
});
