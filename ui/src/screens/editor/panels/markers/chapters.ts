// Chapters for a description, drawn from the clip's markers.
import type { Marker } from "../../model/document";
import { categoryName } from "../../model/timeline-ranges";

/** Chapters closer together than this, or to the clip's end, are not kept. */
export const SHORTEST_CHAPTER_MS = 10_000;
const HOUR_MS = 3_600_000;

export interface Chapter {
  atMs: number;
  name: string;
}

export const NO_CHAPTERS_YET = "Add a few markers first — there are no chapters yet.";

/** The chapters of a clip: a first one at 0, each later one at least 10 s after the one before and before the end. */
export function chaptersOf(markers: readonly Marker[], clipLengthMs: number): Chapter[] {
  const named = markers
    .filter((marker) => marker.atMs < clipLengthMs)
    .sort((a, b) => a.atMs - b.atMs)
    .map((marker) => ({ atMs: marker.atMs, name: marker.name.trim() || categoryName(marker.category) }));
  const chapters: Chapter[] =
    named.length === 0 || named[0].atMs >= SHORTEST_CHAPTER_MS ? [{ atMs: 0, name: "Start" }] : [{ ...named.shift()!, atMs: 0 }];
  for (const chapter of named) {
    if (chapter.atMs - chapters[chapters.length - 1].atMs >= SHORTEST_CHAPTER_MS) chapters.push(chapter);
  }
  while (chapters.length > 1 && clipLengthMs - chapters[chapters.length - 1].atMs < SHORTEST_CHAPTER_MS) chapters.pop();
  return chapters;
}

const two = (n: number) => String(n).padStart(2, "0");

/** m:ss, or h:mm:ss when the clip lasts an hour or more. */
export function chapterTime(ms: number, clipLengthMs: number): string {
  const seconds = Math.floor(ms / 1000);
  const minutes = Math.floor(seconds / 60);
  if (clipLengthMs < HOUR_MS) return `${minutes}:${two(seconds % 60)}`;
  return `${Math.floor(minutes / 60)}:${two(minutes % 60)}:${two(seconds % 60)}`;
}

/** One line per chapter: its time and its name. */
export const chapterLines = (chapters: readonly Chapter[], clipLengthMs: number) =>
  chapters.map((chapter) => `${chapterTime(chapter.atMs, clipLengthMs)} ${chapter.name}`);

/** A single chapter at the start is no list of chapters. */
export const hasChapters = (chapters: readonly Chapter[]) => chapters.length > 1;

const CHAPTER_LINE = /^\d{1,3}:\d{2}(:\d{2})? .+$/;

/** The description with its own trailing chapter lines and blank lines replaced by the chapters, after an empty line. */
export function withChapters(description: string, lines: readonly string[]): string {
  const kept = description.split("\n");
  while (kept.length > 0 && (kept[kept.length - 1].trim() === "" || CHAPTER_LINE.test(kept[kept.length - 1].trim()))) kept.pop();
  return kept.length === 0 ? lines.join("\n") : [...kept, "", ...lines].join("\n");
}
