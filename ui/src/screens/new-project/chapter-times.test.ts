import { describe, expect, it } from "vitest";
import { initialRunOptions, type RunOptions } from "@/lib/run-options";
import { type Chapter, type ChapterTimes, giveChapters, nameTimes, startChapterTimes, timesNote } from "./chapter-times";

const chapters = (count: number): Chapter[] =>
  Array.from({ length: count }, (_, index) => ({
    title: `Part ${index + 1}`,
    start_ms: index * 60_000,
    end_ms: (index + 1) * 60_000,
  }));

const spans = (count: number) => chapters(count).map(({ start_ms, end_ms }) => ({ start_ms, end_ms }));

const first = { ...initialRunOptions(undefined, { cloud_ai: false }), clip_count: 4 };

/** Clip times named, then the chapters of a link given. */
function named(count: number, limit: number | null, options: RunOptions = first) {
  const on = nameTimes(startChapterTimes(options), true, false, options, limit);
  return giveChapters(on.times, chapters(count), on.options, limit);
}

describe("clip times from chapters", () => {
  it.each<[string, number, number | null, number, string | null]>([
    ["one chapter fills nothing", 1, 20, 0, null],
    ["a few chapters fill one clip each", 3, 20, 3, "Filled in from the video's 3 chapters, one clip each."],
    [
      "more chapters than the limit fill the first ones",
      25,
      20,
      20,
      "This video has 25 chapters. The first 20 are filled in, the most one run makes.",
    ],
    ["without a limit every chapter fills", 25, null, 25, "Filled in from the video's 25 chapters, one clip each."],
  ])("%s", (_case, count, limit, filled, note) => {
    const { times, options } = named(count, limit);
    expect(options.clip_ranges).toEqual(spans(filled));
    expect(timesNote(times, options, limit)).toBe(note);
  });

  it("says when the filled segments are joined into one clip", () => {
    const { times, options } = named(3, null, { ...first, combine_clip_ranges: true });
    expect(timesNote(times, options, null)).toBe(
      "Filled in from the video's 3 chapters, one segment each, joined into one clip.",
    );
  });

  it("fills nothing while the clip times are not named, and fills on turning them on", () => {
    const given = giveChapters(startChapterTimes(first), chapters(3), first, null);
    expect(given.options).toBe(first);
    expect(nameTimes(given.times, true, false, given.options, null).options.clip_ranges).toEqual(spans(3));
  });

  it("does not fill over a row the user typed into before turning the times on", () => {
    const given = giveChapters(startChapterTimes(first), chapters(3), first, null);
    expect(nameTimes(given.times, true, true, given.options, null).options).toBe(first);
  });

  it("replaces a fill that still stands with the next link's chapters", () => {
    const filled = named(3, null);
    const next = giveChapters(filled.times, chapters(5), { ...filled.options, clip_count: 3 }, null);
    expect(next.options.clip_ranges).toEqual(spans(5));
  });

  it.each<[string, (times: ChapterTimes, options: RunOptions) => ReturnType<typeof giveChapters>]>([
    ["a link with fewer than two chapters", (times, options) => giveChapters(times, chapters(1), options, null)],
    ["no link", (times, options) => giveChapters(times, [], options, null)],
    ["turning the times off", (times, options) => nameTimes(times, false, true, options, null)],
  ])("clears a fill that still stands on %s, with the count from before it", (_case, change) => {
    const filled = named(3, null);
    const { times, options } = change(filled.times, { ...filled.options, clip_count: 3 });
    expect(options.clip_ranges).toEqual([]);
    expect(options.clip_count).toBe(4);
    expect(timesNote(times, options, null)).toBeNull();
  });

  it("keeps ranges the user changed after a fill when the link changes", () => {
    const filled = named(3, null);
    const edited = { ...filled.options, clip_ranges: [{ start_ms: 5_000, end_ms: 15_000 }] };
    const next = giveChapters(filled.times, chapters(5), edited, null);
    expect(next.options).toBe(edited);
    expect(timesNote(next.times, next.options, null)).toBeNull();
    expect(giveChapters(next.times, [], edited, null).options).toBe(edited);
  });
});
