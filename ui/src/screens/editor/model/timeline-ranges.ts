// The export range, the lanes' handles, markers and going to a moment.
// The timeline's view maths: zoom, ruler, scrolling, snapping and what each grip's drag gives.
import type { StartEnd } from "./document";
import { clamp, parseTimecode, snapToFrame } from "./timecode";
import { frameLengthMs } from "./audio-model";

/** The export range as stored: `end` is Infinity while it runs to the clip's end. */
export interface StoredExportRange {
  start: number;
  end: number;
}

/** The export range the bar and the lane show, for a clip of `clipMs`. */
export function shownExportRange(stored: StoredExportRange | null, clipMs: number): StartEnd {
  const end = Math.min(clipMs, stored?.end ?? clipMs);
  return { start: Math.max(0, Math.min(Math.max(0, end - 1), stored?.start ?? 0)), end };
}

/** The range to store for a chosen one: whole ms, at least 1 ms long, open when it reaches the end. */
export function storedExportRange(chosen: StartEnd, clipMs: number): StoredExportRange {
  const end = Math.max(1, Math.min(clipMs, Math.round(chosen.end)));
  return { start: Math.max(0, Math.min(end - 1, Math.round(chosen.start))), end: end >= clipMs ? Infinity : end };
}

export type LaneHandle = "start" | "end";

/** A selection handle moved to `ms`: on the frame grid, and never meeting the other handle. */
export function moveLaneHandle(
  handle: LaneHandle,
  ms: number,
  shown: StartEnd,
  clipMs: number,
  frameRate: number | null,
): StartEnd {
  const snapped = snapToFrame(ms, frameRate);
  return handle === "start"
    ? { start: clamp(snapped, 0, shown.end - 1), end: shown.end }
    : { start: shown.start, end: clamp(snapped, shown.start + 1, clipMs) };
}

/** Where a lane key sends a handle now at `ms`, or null for a key the lane does not use. */
export function laneKeyTarget(key: string, shift: boolean, ms: number, clipMs: number, frameRate: number | null): number | null {
  const step = frameLengthMs(frameRate) * (shift ? 10 : 1);
  switch (key) {
    case "ArrowLeft":
      return ms - step;
    case "ArrowRight":
      return ms + step;
    case "Home":
      return 0;
    case "End":
      return clipMs;
    default:
      return null;
  }
}

export const MARKER_CATEGORIES = {
  general: "General",
  review: "Review",
  hook: "Hook",
  broll: "B-roll",
  caption: "Caption",
  audio: "Audio",
  fix: "Fix",
  highlight: "Highlight",
} as const;
export type MarkerCategory = keyof typeof MARKER_CATEGORIES;

export const categoryName = (category: string) => MARKER_CATEGORIES[category as MarkerCategory] ?? MARKER_CATEGORIES.general;

/** A marker's label: its name, else its category's name and " marker". */
export const markerLabel = (marker: { name: string; category: string }) =>
  marker.name.trim() || `${categoryName(marker.category)} marker`;

const LONGEST_MARKER_NAME = 120;
const LONGEST_MARKER_NOTE = 2000;
const AT_OUTSIDE_CLIP = "Not a moment inside this clip.";

export interface MarkerDialogFields {
  name: string;
  category: string;
  /** "At" as read with the timeline's entry rules; null when it does not read. */
  atMs: number | null;
  /** "Lasts (seconds)": empty for a moment. */
  lasts: string;
  note: string;
}

/**
 * "Save" in the marker dialog: the marker's new members, or the field that stops it. A length must
 * not take the marker past the clip's end.
 */
export function markerFromDialog(
  fields: MarkerDialogFields,
  clipLengthMs: number,
):
  | { atMs: number; durationMs: number; name: string; category: string; description: string }
  | { invalid: "at"; problem: string }
  | { invalid: "lasts" } {
  const { atMs } = fields;
  if (atMs === null || atMs < 0 || atMs > clipLengthMs) return { invalid: "at", problem: AT_OUTSIDE_CLIP };
  const lasts = fields.lasts.trim();
  const seconds = lasts === "" ? 0 : Number(lasts);
  if (!Number.isFinite(seconds) || seconds < 0) return { invalid: "lasts" };
  const durationMs = Math.round(seconds * 1000);
  if (atMs + durationMs > clipLengthMs) return { invalid: "lasts" };
  return {
    atMs: Math.round(atMs),
    durationMs,
    name: [...fields.name.trim()].slice(0, LONGEST_MARKER_NAME).join(""),
    category: fields.category,
    description: [...fields.note.trim()].slice(0, LONGEST_MARKER_NOTE).join(""),
  };
}

/** Whether "Set Start Time" and "Set End Time" can take the playhead. */
export function selectionBarButtons(playheadMs: number, shown: StartEnd, held: boolean) {
  return { setStart: !held && playheadMs < shown.end, setEnd: !held && playheadMs > shown.start };
}

/** "Go to a moment": the typed time, or null when it does not read or lies past the clip's end. */
export function goToMoment(text: string, frameRate: number | null, clipLengthMs: number): number | null {
  const ms = parseTimecode(text, frameRate);
  return ms !== null && ms <= clipLengthMs ? ms : null;
}
