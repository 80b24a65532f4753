import { describe, expect, it } from "vitest";
import { marker } from "../../model/document-fixture";
import { chapterLines, chaptersOf, hasChapters, withChapters } from "./chapters";

const at = (seconds: number, name: string, category = "general") => marker(0, { atMs: seconds * 1000, name, category });

describe("chapters from markers", () => {
  it.each([
    {
      case: "a first marker before 10 s takes the start, one closer than 10 s to the end is dropped",
      markers: [at(55, "C"), at(5, "A"), at(12, "B")],
      clipMs: 60_000,
      lines: ["0:00 A", "0:12 B"],
    },
    { case: "no markers give the start alone", markers: [], clipMs: 60_000, lines: ["0:00 Start"] },
    {
      case: "a first marker from 10 s on comes after a Start chapter",
      markers: [at(10, "Intro")],
      clipMs: 60_000,
      lines: ["0:00 Start", "0:10 Intro"],
    },
    {
      case: "a marker closer than 10 s to the chapter before is skipped",
      markers: [at(0, "A"), at(9.999, "too close"), at(20, "B")],
      clipMs: 60_000,
      lines: ["0:00 A", "0:20 B"],
    },
    {
      case: "an empty name reads as the category; a marker past the end is left out",
      markers: [at(0, "  ", "hook"), at(30, "", "unknown"), at(61, "after")],
      clipMs: 60_000,
      lines: ["0:00 Hook", "0:30 General"],
    },
    {
      case: "an hour-long clip writes hours",
      markers: [at(0, "A"), at(3_725, "B")],
      clipMs: 4_000_000,
      lines: ["0:00:00 A", "1:02:05 B"],
    },
  ])("$case", ({ markers, clipMs, lines }) => {
    expect(chapterLines(chaptersOf(markers, clipMs), clipMs)).toEqual(lines);
  });

  it("counts as chapters only from two on", () => {
    expect(hasChapters(chaptersOf([], 60_000))).toBe(false);
    expect(hasChapters(chaptersOf([at(20, "B")], 60_000))).toBe(true);
  });
});

describe("adding chapters to a description", () => {
  const lines = ["0:00 A", "0:12 B"];
  it.each([
    { case: "an empty description", description: "", result: "0:00 A\n0:12 B" },
    { case: "text keeps its lines", description: "About this.\nMore.", result: "About this.\nMore.\n\n0:00 A\n0:12 B" },
    {
      case: "its own trailing chapters and blank lines are replaced",
      description: "About this.\n\n0:00 Old\n1:02:03 Older\n\n",
      result: "About this.\n\n0:00 A\n0:12 B",
    },
    {
      case: "a time line in the middle stays",
      description: "0:30 is the best part.\nWatch it.",
      result: "0:30 is the best part.\nWatch it.\n\n0:00 A\n0:12 B",
    },
    { case: "a four-digit time is not a chapter line", description: "1000:00 x", result: "1000:00 x\n\n0:00 A\n0:12 B" },
  ])("$case", ({ description, result }) => {
    expect(withChapters(description, lines)).toBe(result);
  });
});
