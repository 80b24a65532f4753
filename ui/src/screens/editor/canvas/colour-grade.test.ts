import { describe, expect, it } from "vitest";
import type { ColourGrade } from "../model/document-frame";
import { gradeFilter } from "./colour-grade";

const PLAIN: ColourGrade = { exposure: 0, contrast: 1, saturation: 1, warmth: 0, look: null };
const IDENTITY_ALPHA = [0, 0, 0, 1, 0];

describe("the colour grade of a piece", () => {
  it("draws the default grade unfiltered", () => {
    expect(gradeFilter(PLAIN)).toBeNull();
  });

  // Expected rows worked out apart from the code, to six decimals.
  it.each<[string, Partial<ColourGrade>, string, number[]]>([
    ["one stop brighter", { exposure: 1 }, "quesk-grade-1000_1000_1000_0-none", [2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0]],
    [
      "exposure past two stops, held at two",
      { exposure: 5 },
      "quesk-grade-5000_1000_1000_0-none",
      [4, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 4, 0, 0],
    ],
    ["warm", { look: "warm" }, "quesk-grade-0_1000_1000_0-warm", [1, 0, 0, 0, 0.028, 0, 1, 0, 0, 0, 0, 0, 1, 0, -0.028]],
    ["cool", { look: "cool" }, "quesk-grade-0_1000_1000_0-cool", [1, 0, 0, 0, -0.028, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0.028]],
    [
      "mono",
      { look: "mono" },
      "quesk-grade-0_1000_1000_0-mono",
      [0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0],
    ],
    [
      "vivid",
      { look: "vivid" },
      "quesk-grade-0_1000_1000_0-vivid",
      [
        1.403149, -0.275352, -0.027797, 0, -0.05, -0.081851, 1.209648, -0.027797, 0, -0.05, -0.081851, -0.275352, 1.457203, 0,
        -0.05,
      ],
    ],
    [
      "film, which also lifts the blacks",
      { look: "film" },
      "quesk-grade-0_1000_1000_0-film",
      [
        0.761953, 0.09269, 0.009357, 0, 0.094021, 0.027553, 0.82709, 0.009357, 0, 0.088146, 0.027553, 0.09269, 0.743757, 0,
        0.08227,
      ],
    ],
    [
      "every value moved",
      { exposure: -0.5, contrast: 1.2, saturation: 0.5, warmth: -0.25 },
      "quesk-grade--500_1200_500_-250-none",
      [
        0.514463, 0.303434, 0.030632, 0, -0.113685, 0.090199, 0.727698, 0.030632, 0, -0.101685, 0.090199, 0.303434, 0.454896, 0,
        -0.089685,
      ],
    ],
    [
      "a look the preview does not know",
      { look: "url(x)" },
      "quesk-grade-0_1000_1000_0-none",
      [1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0],
    ],
  ])("%s", (_case, change, name, rows) => {
    const filter = gradeFilter({ ...PLAIN, ...change });
    expect(filter?.name).toBe(name);
    expect(filter?.matrix).toEqual([...rows, ...IDENTITY_ALPHA].map((value) => expect.closeTo(value, 6)));
  });

  it("writes no negative zero into the matrix", () => {
    const matrix = gradeFilter({ ...PLAIN, contrast: -1 })?.matrix ?? [];
    expect(matrix.some((value) => Object.is(value, -0))).toBe(false);
  });
});
