// Clip times named by hand: rows of typed start and end texts, what each row
// parses to, and the judgement shown under it.
import { countWithNoun, formatClock, formatLongClock } from "@/lib/format";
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

// --- The overview: zoom, ticks, bars and what dragging does to a range

export const MIN_ZOOM = 1;
export const MAX_ZOOM = 64;
const ZOOM_STEP = 1.6;

export const zoomIn = (zoom: number) => Math.min(MAX_ZOOM, zoom * ZOOM_STEP);
export const zoomOut = (zoom: number) => Math.max(MIN_ZOOM, zoom / ZOOM_STEP);

const SECOND = 1_000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const TICK_STEPS_MS = [
  100,
  250,
  500,
  SECOND,
  2 * SECOND,
  5 * SECOND,
  10 * SECOND,
  15 * SECOND,
  30 * SECOND,
  MINUTE,
  2 * MINUTE,
  5 * MINUTE,
  10 * MINUTE,
  15 * MINUTE,
  30 * MINUTE,
  HOUR,
];
const TICK_MIN_PX = 90;
/** Ticks are drawn this far either side of what shows, so that a scroll finds them there. */
const TICK_MARGIN_PX = 240;

/** The first step at least 90 pixels wide at `msPerPixel`, else an hour. */
export const tickStepMs = (msPerPixel: number) => TICK_STEPS_MS.find((step) => step / msPerPixel >= TICK_MIN_PX) ?? HOUR;

export interface Tick {
  ms: number;
  x: number;
  label: string;
}

/** The ticks over the part of the overview from `fromPx`, `widthPx` wide, and its margins. */
export function ticksFor(durationMs: number, msPerPixel: number, fromPx: number, widthPx: number): Tick[] {
  const step = tickStepMs(msPerPixel);
  const first = Math.max(0, Math.ceil(((fromPx - TICK_MARGIN_PX) * msPerPixel) / step)) * step;
  const last = Math.min(durationMs, (fromPx + widthPx + TICK_MARGIN_PX) * msPerPixel);
  const ticks: Tick[] = [];
  for (let ms = first; ms <= last; ms += step) ticks.push({ ms, x: ms / msPerPixel, label: formatClock(ms) });
  return ticks;
}

const BAR_MIN_PX = 8;

/** Where a range's bar sits, and how wide it is: never too narrow to find. */
export const barBox = (range: ClipRange, msPerPixel: number) => ({
  left: range.start_ms / msPerPixel,
  width: Math.max(BAR_MIN_PX, (range.end_ms - range.start_ms) / msPerPixel),
});

export type RangePart = "start" | "end" | "bar";

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** A range with one grip, or the whole bar, moved by `deltaMs` and kept inside the recording. */
export function moveRange(range: ClipRange, part: RangePart, deltaMs: number, durationMs: number): ClipRange {
  const { start_ms: start, end_ms: end } = range;
  if (part === "start") return { start_ms: clamp(start + deltaMs, 0, end - SHORTEST_RANGE_MS), end_ms: end };
  if (part === "end") return { start_ms: start, end_ms: clamp(end + deltaMs, start + SHORTEST_RANGE_MS, durationMs) };
  const delta = clamp(deltaMs, -start, durationMs - end);
  return { start_ms: start + delta, end_ms: end + delta };
}

const KEY_STEP_MS = 1_000;
const SHIFT_KEY_STEP_MS = 5_000;

/** What an arrow key moves a grip by; null for any other key. */
export function keyStepMs(key: string, shift: boolean): number | null {
  const step = shift ? SHIFT_KEY_STEP_MS : KEY_STEP_MS;
  if (key === "ArrowRight" || key === "ArrowUp") return step;
  if (key === "ArrowLeft" || key === "ArrowDown") return -step;
  return null;
}

/** The drop place of a dragged row: before the first row whose middle is below the pointer, else at the end. */
export const dropPlace = (middles: readonly number[], pointerY: number) => {
  const place = middles.findIndex((middle) => middle > pointerY);
  return place < 0 ? middles.length : place;
};

/** The rows with row `from` put at drop place `place`; the same list when the place is where it was. */
export function moveRow<T>(rows: readonly T[], from: number, place: number): readonly T[] {
  if (place === from || place === from + 1) return rows;
  const moved = rows.filter((_, at) => at !== from);
  moved.splice(place > from ? place - 1 : place, 0, rows[from]);
  return moved;
}

// --- Counts and totals

export const nounOf = (combined: boolean) => (combined ? "segment" : "clip");

/** How long the ranges play: a joined clip its merged segments, else each range up to the recording's end. */
export function totalLength(ranges: ClipRange[], durationMs: number | null, combined: boolean): number {
  const played = combined ? mergeSegments(ranges, durationMs) : ranges;
  return played.reduce((sum, range) => sum + playedLength(range, durationMs), 0);
}

/** A length as 45s, 2m or 1m 30s. */
export function compactLength(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return `${seconds}s`;
  const rest = seconds % 60;
  return rest === 0 ? `${Math.floor(seconds / 60)}m` : `${Math.floor(seconds / 60)}m ${rest}s`;
}

export const overviewCount = (ranges: ClipRange[], combined: boolean) =>
  combined ? "1 combined clip" : countWithNoun(ranges.length, "clip");

/** The line under the overview: the recording's length, then what is chosen of it. */
export function overviewLine(ranges: ClipRange[], durationMs: number | null, combined: boolean): string {
  const length = durationMs === null ? "Reading how long the recording runs" : `Video duration ${formatLongClock(durationMs)}`;
  if (ranges.length === 0) return length;
  const chosen = combined
    ? `${countWithNoun(ranges.length, "segment")} in one clip`
    : `${countWithNoun(ranges.length, "clip")} selected`;
  return `${length} · ${chosen} · ${formatClock(totalLength(ranges, durationMs, combined))} selected`;
}

export const emptyRowsText = (combined: boolean) =>
  `No ${nounOf(combined)}s yet. Add one, then type its start and end or drag it along the timeline.`;

/** The count beside the add button, over the rows that hold any text. */
export function rowsCount(rows: TimeRow[], durationMs: number | null, combined: boolean): string {
  const noun = nounOf(combined);
  const typed = rows.filter((row) => row.start.trim() !== "" || row.end.trim() !== "").length;
  if (typed === 0) return `No ${noun}s named yet`;
  const combinedPart = combined ? " · 1 combined clip" : "";
  return `${countWithNoun(typed, noun)}${combinedPart} · ${compactLength(totalLength(parsedRanges(rows), durationMs, combined))}`;
}
