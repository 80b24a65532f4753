// Clip times named by hand: rows of typed start and end texts, what each row
// parses to, and the judgement shown under it.
import { formatLongClock } from "@/lib/format";
import type { ClipRange } from "@/lib/run-options";

export interface TimeRow {
  start: string;
  end: string;
}

export const SHORTEST_RANGE_MS = 1_000;
export const NEW_RANGE_MS = 30_000;
/** Segments closer than this are played as one. */
const JOIN_GAP_MS = 50;

const TIME_PART = /^\d+$/;
const SECONDS_PART = /^\d+(\.\d{1,3})?$/;

/** Milliseconds of a typed time ("90", "1:30", "0:01:30.5"), or null when the text is not a time. */
export function parseClipTime(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const parts = trimmed.split(":");
  if (parts.length > 3) return null;
  const last = parts.length - 1;
  if (!parts.every((part, index) => (index === last ? SECONDS_PART : TIME_PART).test(part))) return null;
  const numbers = parts.map(Number);
  if (numbers.slice(1).some((value) => value >= 60)) return null;
  return Math.round(numbers.reduce((total, value) => total * 60 + value, 0) * 1000);
}

export const emptyRow = (): TimeRow => ({ start: "", end: "" });

export const rowFromRange = (range: ClipRange): TimeRow => ({
  start: formatLongClock(range.start_ms),
  end: formatLongClock(range.end_ms),
});

export function parseRow(row: TimeRow): ClipRange | null {
  const start = parseClipTime(row.start);
  const end = parseClipTime(row.end);
  return start !== null && end !== null && end > start ? { start_ms: start, end_ms: end } : null;
}

export const sameRanges = (a: ClipRange[], b: ClipRange[]) =>
  a.length === b.length && a.every((range, index) => range.start_ms === b[index].start_ms && range.end_ms === b[index].end_ms);

/** The ranges of the rows that parse, in the order of the rows. */
export const parsedRanges = (rows: TimeRow[]): ClipRange[] =>
  rows.map(parseRow).filter((range): range is ClipRange => range !== null);

export interface RowJudgement {
  message: string;
  blocks: boolean;
}

const overlaps = (a: ClipRange, b: ClipRange) => a.start_ms < b.end_ms && b.start_ms < a.end_ms;

/** What is said under row `index`, or null when all is well. */
export function judgeRow(rows: TimeRow[], index: number, durationMs: number | null, combined: boolean): RowJudgement | null {
  const row = rows[index];
  const blocking = (message: string) => ({ message, blocks: true });
  const warning = (message: string) => ({ message, blocks: false });
  const start = parseClipTime(row.start);
  const end = parseClipTime(row.end);
  if (row.start.trim() === "" && row.end.trim() === "") return null;
  if ((row.start.trim() !== "" && start === null) || (row.end.trim() !== "" && end === null)) return blocking("Not a time");
  if (start === null || end === null) return blocking("Needs a start and an end");
  if (end <= start) return blocking("Ends before it starts");
  if (end - start < SHORTEST_RANGE_MS) return blocking("Under a second");
  if (durationMs !== null && start >= durationMs) {
    return blocking(`Begins after the recording ends (${formatLongClock(durationMs)})`);
  }
  if (durationMs !== null && end > durationMs) {
    return warning(`Runs past the end (${formatLongClock(durationMs)}), so it will stop there`);
  }
  const range = { start_ms: start, end_ms: end };
  const earlier = rows.slice(0, index).findIndex((other) => {
    const parsed = parseRow(other);
    return parsed !== null && overlaps(parsed, range);
  });
  if (earlier >= 0)
    return warning(combined ? `Overlaps segment ${earlier + 1}, so they're joined` : `Overlaps clip ${earlier + 1}`);
  return null;
}

/** At least one row, every row parses and none is refused. */
export function rangesAreValid(rows: TimeRow[], durationMs: number | null): boolean {
  return (
    rows.length > 0 && rows.every((row, index) => parseRow(row) !== null && !judgeRow(rows, index, durationMs, false)?.blocks)
  );
}

/** The part of a range before the end of the recording, in milliseconds. */
export const playedLength = (range: ClipRange, durationMs: number | null) =>
  Math.max(0, (durationMs === null ? range.end_ms : Math.min(range.end_ms, durationMs)) - range.start_ms);

/** The segments a joined clip plays, in time order, cut to the recording. */
export function mergeSegments(ranges: ClipRange[], durationMs: number | null): ClipRange[] {
  const inside = ranges
    .filter((range) => durationMs === null || range.start_ms < durationMs)
    .map((range) => ({
      start_ms: range.start_ms,
      end_ms: durationMs === null ? range.end_ms : Math.min(range.end_ms, durationMs),
    }))
    .sort((a, b) => a.start_ms - b.start_ms || a.end_ms - b.end_ms);
  const merged: ClipRange[] = [];
  for (const range of inside) {
    const last = merged[merged.length - 1];
    if (last && range.start_ms - last.end_ms < JOIN_GAP_MS) last.end_ms = Math.max(last.end_ms, range.end_ms);
    else merged.push({ ...range });
  }
  return merged;
}

/** A new row after the latest range, 30 seconds long and cut at the recording's end; empty when no room is left. */
export function nextRow(rows: TimeRow[], durationMs: number | null): TimeRow {
  if (durationMs === null) return emptyRow();
  const start = Math.max(0, ...parsedRanges(rows).map((range) => range.end_ms));
  const end = Math.min(start + NEW_RANGE_MS, durationMs);
  return end - start < SHORTEST_RANGE_MS ? emptyRow() : rowFromRange({ start_ms: start, end_ms: end });
}
