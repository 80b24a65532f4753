import { describe, expect, it } from "vitest";
import { formatTimecode, parseTimecode, snapToFrame } from "./timecode";

describe("the frame grid", () => {
  it.each<[number, number | null, number]>([
    [1010, 25, 1000],
    [1021, 25, 1040],
    [1000, 30, 1000],
    [50, 30, 67],
    [1234.5, null, 1235],
    [1234.4, 0, 1234],
  ])("%d ms at %s fps snaps to %d", (ms, rate, snapped) => {
    expect(snapToFrame(ms, rate)).toBe(snapped);
  });
});

describe("time display", () => {
  it.each<[number, number | null, string]>([
    [1500, 30, "00:00:01:15"],
    [1500, null, "00:00:01.500"],
    [-20, 30, "00:00:00:00"],
    [-20, null, "00:00:00.000"],
    [3_723_250, null, "01:02:03.250"],
    // 29.97 fps: the 30th frame of a second still belongs to it
    [1001, 29.97, "00:00:01:00"],
    [967, 29.97, "00:00:00:29"],
    [100 * 3_600_000, 25, "100:00:00:00"],
    [59_999.6, null, "00:01:00.000"],
  ])("%d ms at %s fps is %s", (ms, rate, text) => {
    expect(formatTimecode(ms, rate)).toBe(text);
  });
});

describe("time entry", () => {
  it.each<[string, number | null, number | null]>([
    ["00:00:01:15", 30, 1500],
    ["00:00:01:30", 25, null],
    ["00:00:01:29", 29.97, 1969],
    ["00:00:01:10", null, null],
    ["00:00:01.5:10", 30, null],
    ["00:60:00:00", 30, null],
    ["1:30", null, 90_000],
    ["1:75", null, null],
    [" 1:02:03.25 ", 25, 3_723_250],
    ["90", null, 90_000],
    ["75:30", null, 4_530_000],
    ["1.0005", null, 1001],
    ["1:2:3:4:5", 30, null],
    ["", null, null],
    ["1:-5", null, null],
    ["1.", null, null],
    ["ten", null, null],
  ])("%j at %s fps is %s ms", (text, rate, ms) => {
    expect(parseTimecode(text, rate)).toBe(ms);
  });

  it.each<[number, number]>([
    [30, 1500],
    [25, 61_240],
    [29.97, 3_723_250],
  ])("what is shown at %s fps reads back to the frame it shows", (rate, ms) => {
    const snapped = snapToFrame(ms, rate);
    expect(parseTimecode(formatTimecode(snapped, rate), rate)).toBe(snapped);
  });
});
