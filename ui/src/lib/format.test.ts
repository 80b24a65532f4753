import { describe, expect, it } from "vitest";
import {
  countWithNoun,
  durationRange,
  formatBytes,
  formatClock,
  formatDimensions,
  formatLongClock,
  formatPercent,
  joinParts,
  timeAgo,
} from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [5 * 1024 ** 2, "5.0 MB"],
    [1024 ** 6, "1048576.0 TB"],
  ])("%d bytes → %s", (bytes, text) => expect(formatBytes(bytes)).toBe(text));
});

describe("timeAgo", () => {
  const now = Date.UTC(2025, 5, 15, 12);
  it.each([
    ["a future moment", now + 60_000, "just now"],
    ["29 seconds ago", now - 29_000, "just now"],
    ["90 seconds ago", now - 90_000, "2m ago"],
    ["59 minutes ago", now - 59 * 60_000, "59m ago"],
    ["90 minutes ago", now - 90 * 60_000, "2h ago"],
    ["30 hours ago", now - 30 * 3_600_000, new Date(now - 30 * 3_600_000).toLocaleDateString()],
  ])("%s", (_label, moment, text) => expect(timeAgo(moment, now)).toBe(text));
});

describe("clocks and durations", () => {
  it.each([
    [formatClock, 59_600, "1:00"],
    [formatClock, 3_600_000, "1:00:00"],
    [formatClock, 605_000, "10:05"],
    [formatClock, -10, "0:00"],
    [formatLongClock, 3_725_000, "01:02:05"],
    [formatLongClock, 0, "00:00:00"],
  ])("%o(%d) → %s", (format, ms, text) => expect(format(ms)).toBe(text));
});

describe("durationRange", () => {
  it.each([
    [30_000, 50_000, "under a minute"],
    [60_000, 150_000, "1–3 min"],
    [150_000, 60_000, "1–3 min"],
    [120_000, 120_000, "2 min"],
    [5_400_000, 7_200_000, "1–2 h"],
    [10_000, 90_000, "1–2 min"],
  ])("%d and %d → %s", (a, b, text) => expect(durationRange(a, b)).toBe(text));
});

describe("small helpers", () => {
  it.each([
    [formatPercent(1.2), "100%"],
    [formatPercent(-0.1), "0%"],
    [formatPercent(0.456), "46%"],
    [countWithNoun(1, "clip"), "1 clip"],
    [countWithNoun(0, "clip"), "0 clips"],
    [countWithNoun(2, "person", "people"), "2 people"],
    [formatDimensions(1080, 1920), "1080×1920"],
    [joinParts(["a", null, "", "b"]), "a · b"],
    [joinParts([false, undefined]), ""],
  ])("%s", (text, expected) => expect(text).toBe(expected));
});
