import { describe, expect, it } from "vitest";
import { layOverRange, newLineRange } from "./placing";

// A 20 s clip unless said otherwise.
describe("additions at the playhead keep their length at the clip's end", () => {
  it.each([
    ["a line well inside the clip", newLineRange(5000, 20_000), { start: 5000, end: 8000 }],
    ["a line 1 s before the end runs to it", newLineRange(19_000, 20_000), { start: 19_000, end: 20_000 }],
    ["a line at the very end lasts 500 ms", newLineRange(20_000, 20_000), { start: 19_500, end: 20_000 }],
    ["a line in a clip shorter than 500 ms covers it", newLineRange(300, 300), { start: 0, end: 300 }],
    ["a medium for its length", layOverRange(1000, 2500, 20_000), { start: 1000, end: 3500 }],
    ["a medium of unknown length for 4000 ms", layOverRange(1000, null, 20_000), { start: 1000, end: 5000 }],
    ["a medium cut at the clip's end", layOverRange(18_000, null, 20_000), { start: 18_000, end: 20_000 }],
    ["a medium at the very end lasts 500 ms", layOverRange(20_000, 9000, 20_000), { start: 19_500, end: 20_000 }],
    ["a medium shorter than 500 ms still lasts 500 ms", layOverRange(1000, 200, 20_000), { start: 1000, end: 1500 }],
  ])("%s", (_label, range, expected) => expect(range).toEqual(expected));
});
