import { describe, expect, it } from "vitest";
import { judgeRow, mergeSegments, nextRow, parseClipTime, rangesAreValid, type TimeRow } from "./time-ranges";

const row = (start: string, end: string): TimeRow => ({ start, end });

describe("typed times", () => {
  it.each<[string, number | null]>([
    ["90", 90_000],
    ["1:30", 90_000],
    [" 0:00:01.5 ", 1_500],
    ["1:02:03.25", 3_723_250],
    ["1:60", null],
    ["1:2:3:4", null],
    ["1.2345", null],
    ["", null],
    ["1:-5", null],
    ["ten", null],
  ])("%j is %j ms", (text, ms) => {
    expect(parseClipTime(text)).toBe(ms);
  });
});

describe("the judgement of a row", () => {
  const MINUTE = 60_000;

  it.each<[string, TimeRow[], number | null, boolean, string | null, boolean]>([
    ["an empty row says nothing", [row("", "")], null, false, null, false],
    ["a text that is no time", [row("soon", "0:20")], null, false, "Not a time", true],
    ["a missing end", [row("0:10", "")], null, false, "Needs a start and an end", true],
    ["an end before the start", [row("0:20", "0:10")], null, false, "Ends before it starts", true],
    ["an end at the start", [row("0:20", "0:20")], null, false, "Ends before it starts", true],
    ["under a second", [row("00:00:10", "00:00:10.900")], null, false, "Under a second", true],
    ["a start after the recording", [row("1:00", "1:30")], MINUTE, false, "Begins after the recording ends (00:01:00)", true],
    [
      "an end past the recording",
      [row("0:50", "1:30")],
      MINUTE,
      false,
      "Runs past the end (00:01:00), so it will stop there",
      false,
    ],
    ["the end past the recording while its length is unknown", [row("0:50", "1:30")], null, false, null, false],
  ])("%s", (_case, rows, duration, combined, message, blocks) => {
    const judgement = judgeRow(rows, rows.length - 1, duration, combined);
    expect(judgement?.message ?? null).toBe(message);
    expect(judgement?.blocks ?? false).toBe(blocks);
  });

  it.each<[boolean, string]>([
    [false, "Overlaps clip 1"],
    [true, "Overlaps segment 1, so they're joined"],
  ])("the second of two overlapping rows warns (joined: %s); the first says nothing", (combined, message) => {
    const rows = [row("0:10", "0:30"), row("0:20", "0:40")];
    expect(judgeRow(rows, 0, null, combined)).toBeNull();
    expect(judgeRow(rows, 1, null, combined)).toEqual({ message, blocks: false });
  });

  it.each<[string, TimeRow[], boolean]>([
    ["no rows", [], false],
    ["an empty row", [row("", "")], false],
    ["one refused row among good ones", [row("0:10", "0:20"), row("0:30", "0:30.5")], false],
    ["rows that only warn", [row("0:10", "0:30"), row("0:20", "1:30")], true],
  ])("valid ranges: %s", (_case, rows, valid) => {
    expect(rangesAreValid(rows, 60_000)).toBe(valid);
  });
});

describe("joined segments", () => {
  it.each<[string, [number, number][], number | null, [number, number][]]>([
    [
      "a gap under 50 ms joins",
      [
        [10_000, 20_000],
        [20_030, 30_000],
      ],
      null,
      [[10_000, 30_000]],
    ],
    [
      "a gap of 50 ms does not",
      [
        [10_000, 20_000],
        [20_050, 30_000],
      ],
      null,
      [
        [10_000, 20_000],
        [20_050, 30_000],
      ],
    ],
    [
      "they play in time order",
      [
        [40_000, 50_000],
        [0, 5_000],
      ],
      null,
      [
        [0, 5_000],
        [40_000, 50_000],
      ],
    ],
    [
      "overlaps become one",
      [
        [0, 30_000],
        [10_000, 20_000],
      ],
      null,
      [[0, 30_000]],
    ],
    [
      "cut at the end of the recording, and dropped beyond it",
      [
        [50_000, 90_000],
        [70_000, 80_000],
      ],
      60_000,
      [[50_000, 60_000]],
    ],
  ])("%s", (_case, ranges, duration, merged) => {
    const asRanges = (pairs: [number, number][]) => pairs.map(([start_ms, end_ms]) => ({ start_ms, end_ms }));
    expect(mergeSegments(asRanges(ranges), duration)).toEqual(asRanges(merged));
  });
});

describe("a new row", () => {
  it.each<[string, TimeRow[], number | null, TimeRow]>([
    ["is empty while the length is unknown", [], null, row("", "")],
    ["starts at 0 and lasts 30 seconds", [], 600_000, row("00:00:00", "00:00:30")],
    ["follows the latest range", [row("0:40", "1:00"), row("0:10", "0:20")], 600_000, row("00:01:00", "00:01:30")],
    ["is cut at the recording's end", [row("0:10", "9:50")], 600_000, row("00:09:50", "00:10:00")],
    ["is empty when under a second is left", [row("0:10", "9:59.5")], 600_000, row("", "")],
  ])("%s", (_case, rows, duration, expected) => {
    expect(nextRow(rows, duration)).toEqual(expected);
  });
});
