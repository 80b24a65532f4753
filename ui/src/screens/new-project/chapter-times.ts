// Clip times filled in from a video's chapters. A fill only ever replaces
// ranges that are empty or still exactly what the last fill wrote, so the
// user's own times are never overwritten.
import type { ClipRange, RunOptions } from "@/lib/run-options";
import { sameRanges } from "./time-ranges";

export interface Chapter extends ClipRange {
  title?: string;
}

export interface ChapterTimes {
  /** "Set the clip times myself" is on. */
  named: boolean;
  chapters: Chapter[];
  lastFill: { spans: ClipRange[]; countBefore: number } | null;
}

/** The new state, and the run options: the same object when the fill changed nothing. */
export interface ChapterOutcome {
  times: ChapterTimes;
  options: RunOptions;
}

export const startChapterTimes = (options: RunOptions): ChapterTimes => ({
  named: options.clip_ranges.length > 0,
  chapters: [],
  lastFill: null,
});

function clearFill(times: ChapterTimes, options: RunOptions): ChapterOutcome {
  if (!times.lastFill) return { times, options };
  return {
    times: { ...times, lastFill: null },
    options: { ...options, clip_ranges: [], clip_count: times.lastFill.countBefore },
  };
}

function fill(times: ChapterTimes, options: RunOptions, limit: number | null): ChapterOutcome {
  const { lastFill } = times;
  const ranges = options.clip_ranges;
  if (ranges.length > 0 && !(lastFill && sameRanges(ranges, lastFill.spans))) {
    return { times: { ...times, lastFill: null }, options };
  }
  const spans =
    times.chapters.length < 2
      ? []
      : times.chapters.slice(0, limit ?? undefined).map(({ start_ms, end_ms }) => ({ start_ms, end_ms }));
  if (spans.length === 0) return clearFill(times, options);
  const countBefore = lastFill?.countBefore ?? options.clip_count;
  const filled = { ...times, lastFill: { spans, countBefore } };
  if (sameRanges(ranges, spans)) return { times: filled, options };
  return { times: filled, options: { ...options, clip_ranges: spans, clip_count: countBefore } };
}

/** New chapters (none when the link is cleared or another source is chosen); they fill only while times are named. */
export function giveChapters(
  times: ChapterTimes,
  chapters: Chapter[],
  options: RunOptions,
  limit: number | null,
): ChapterOutcome {
  const given = { ...times, chapters };
  return given.named ? fill(given, options, limit) : { times: given, options };
}

/** Turning named times on fills from the chapters unless the user has typed a time already. */
export function nameTimes(
  times: ChapterTimes,
  on: boolean,
  typed: boolean,
  options: RunOptions,
  limit: number | null,
): ChapterOutcome {
  const switched = { ...times, named: on };
  if (!on) return clearFill(switched, options);
  return typed ? { times: switched, options } : fill(switched, options, limit);
}

/** The note over the clip times while they are still the chapters' spans. */
export function timesNote(times: ChapterTimes, options: RunOptions, limit: number | null): string | null {
  const { lastFill, chapters } = times;
  if (!lastFill || !sameRanges(options.clip_ranges, lastFill.spans)) return null;
  const count = chapters.length;
  if (limit !== null && count > limit)
    return `This video has ${count} chapters. The first ${limit} are filled in, the most one run makes.`;
  if (options.combine_clip_ranges) return `Filled in from the video's ${count} chapters, one segment each, joined into one clip.`;
  return `Filled in from the video's ${count} chapters, one clip each.`;
}
