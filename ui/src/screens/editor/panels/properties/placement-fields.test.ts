import { describe, expect, it } from "vitest";
import { areaWithField, type AreaField } from "./placement-fields";

const box = { x: 0.1, y: 0.2, width: 0.3, height: 0.4 };

describe("an overlay's box typed as percentages", () => {
  it.each<{ field: AreaField; percent: number; area: typeof box | null }>([
    { field: "x", percent: 25.3, area: { ...box, x: 0.255 } },
    { field: "x", percent: 90, area: { ...box, x: 0.7 } },
    { field: "y", percent: -4, area: { ...box, y: 0 } },
    { field: "width", percent: 2, area: { ...box, width: 0.05 } },
    { field: "width", percent: 95, area: { ...box, x: 0.05, width: 0.95 } },
    { field: "height", percent: 120, area: { ...box, y: 0, height: 1 } },
    { field: "x", percent: 10.1, area: null },
    { field: "height", percent: Number.NaN, area: null },
  ])("$field at $percent %", ({ field, percent, area }) => {
    expect(areaWithField(box, field, percent)).toEqual(area);
  });
});
