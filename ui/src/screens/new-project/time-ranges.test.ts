import { describe, expect, it } from "vitest";
import {
  barBox,
  dropPlace,
  judgeRow,
  keyStepMs,
  mergeSegments,
  moveRange,
  moveRow,
  nextRow,
  overviewLine,
  parseClipTime,
  parsedRanges,
  type RangePart,
  rangesAreValid,
  rowsCount,
  ticksFor,
  tickStepMs,
  type TimeRow,
  zoomIn,
  zoomOut,
} from "./time-ranges";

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

describe("the overview", () => {
  it.each<[string, number, number]>([
    ["a whole hour over 600 pixels", 6_000, 10 * 60_000],
    ["a short clip zoomed in", 10, 1_000],
    ["the finest step", 1, 100],
    ["nothing fits, so an hour", 60_000, 3_600_000],
  ])("ticks %s every step wide enough", (_case, msPerPixel, step) => {
    expect(tickStepMs(msPerPixel)).toBe(step);
  });

  it("draws ticks only over what shows and 240 pixels either side, labelled m:ss or h:mm:ss", () => {
    // 10 s a pixel: a tick every 15 min (90 px), two hours long.
    const ticks = ticksFor(7_200_000, 10_000, 300, 200);
    expect(ticks.map(({ x, label }) => [x, label])).toEqual([
      [90, "15:00"],
      [180, "30:00"],
      [270, "45:00"],
      [360, "1:00:00"],
      [450, "1:15:00"],
      [540, "1:30:00"],
      [630, "1:45:00"],
      [720, "2:00:00"],
    ]);
  });

  it.each<[number, number, number]>([
    [1, 1.6, 1],
    [40.96, 64, 25.6],
    [64, 64, 40],
  ])("zooms from %f in to %f and out to %f", (zoom, inward, outward) => {
    expect(zoomIn(zoom)).toBeCloseTo(inward);
    expect(zoomOut(zoom)).toBeCloseTo(outward);
  });

  it("keeps a bar at least 8 pixels wide", () => {
    expect(barBox({ start_ms: 1_000, end_ms: 2_000 }, 1_000)).toEqual({ left: 1, width: 8 });
  });

  it.each<[string, RangePart, number, [number, number]]>([
    ["the start moves", "start", -4_000, [6_000, 20_000]],
    ["the start stops at 0", "start", -15_000, [0, 20_000]],
    ["the start stops a second before the end", "start", 30_000, [19_000, 20_000]],
    ["the end stops a second after the start", "end", -30_000, [10_000, 11_000]],
    ["the end stops at the recording's end", "end", 60_000, [10_000, 60_000]],
    ["the bar stops at 0", "bar", -30_000, [0, 10_000]],
    ["the bar stops at the recording's end", "bar", 60_000, [50_000, 60_000]],
  ])("dragging: %s", (_case, part, delta, [start_ms, end_ms]) => {
    expect(moveRange({ start_ms: 10_000, end_ms: 20_000 }, part, delta, 60_000)).toEqual({ start_ms, end_ms });
  });

  it.each<[string, boolean, number | null]>([
    ["ArrowRight", false, 1_000],
    ["ArrowLeft", true, -5_000],
    ["Enter", false, null],
  ])("%s (Shift: %s) moves a grip by %j ms", (key, shift, step) => {
    expect(keyStepMs(key, shift)).toBe(step);
  });
});

describe("reordering rows", () => {
  const rows = ["a", "b", "c"];
  it.each<[string, number, number, string[]]>([
    ["down past the next", 0, 2, ["b", "a", "c"]],
    ["to the end", 0, 3, ["b", "c", "a"]],
    ["up to the top", 2, 0, ["c", "a", "b"]],
    ["onto its own place", 1, 1, rows],
    ["just after itself", 1, 2, rows],
  ])("a row dropped %s", (_case, from, place, expected) => {
    expect(moveRow(rows, from, place)).toEqual(expected);
  });

  it.each<[number, number]>([
    [5, 0],
    [25, 1],
    [99, 3],
  ])("a pointer at %i drops before row %i", (y, place) => {
    expect(dropPlace([10, 30, 50], y)).toBe(place);
  });
});

describe("counts and totals", () => {
  const twoRows = [row("00:00:10", "00:00:40"), row("00:00:30", "00:01:40")];

  it.each<[string, TimeRow[], number | null, boolean, string]>([
    ["nothing typed", [row("", "")], null, false, "No clips named yet"],
    ["two clips, the second cut at the end", twoRows, 60_000, false, "2 clips · 1m"],
    ["two segments merged", twoRows, 60_000, true, "2 segments · 1 combined clip · 50s"],
    ["a row only half typed still counts", [row("0:10", "")], null, false, "1 clip · 0s"],
    ["lengths with seconds over a minute", [row("0:00", "1:30")], null, false, "1 clip · 1m 30s"],
  ])("beside the add button: %s", (_case, rows, duration, combined, text) => {
    expect(rowsCount(rows, duration, combined)).toBe(text);
  });

  it.each<[string, TimeRow[], number | null, boolean, string]>([
    ["while the length is unknown", [], null, false, "Reading how long the recording runs"],
    ["one clip", [row("0:10", "0:40")], 60_000, false, "Video duration 00:01:00 · 1 clip selected · 0:30 selected"],
    ["segments of one clip", twoRows, 60_000, true, "Video duration 00:01:00 · 2 segments in one clip · 0:50 selected"],
  ])("under the overview: %s", (_case, rows, duration, combined, text) => {
    expect(overviewLine(parsedRanges(rows), duration, combined)).toBe(text);
  });
});
