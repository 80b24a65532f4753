import type { StartEnd } from "../model/document";

/** Shortest line of text or medium laid over the clip from the playhead. */
export const SHORTEST_ADDITION_MS = 500;
const NEW_LINE_MS = 3000;
/** How long a medium whose length is unknown lasts when laid over the clip. */
export const UNKNOWN_MEDIA_MS = 4000;

/**
 * A range of `lengthMs` from `startMs`, moved earlier when it would pass the clip's end so that
 * it keeps its length; a clip shorter than that gets the whole clip.
 */
export function rangeKeepingLength(startMs: number, lengthMs: number, clipLengthMs: number): StartEnd {
  const start = Math.max(0, Math.min(startMs, clipLengthMs - lengthMs));
  return { start, end: Math.min(start + lengthMs, clipLengthMs) };
}

/** Where "Add a line" puts its text: up to 3000 ms from the playhead, at least 500 ms. */
export function newLineRange(playheadMs: number, clipLengthMs: number): StartEnd {
  const length = Math.max(SHORTEST_ADDITION_MS, Math.min(NEW_LINE_MS, clipLengthMs - playheadMs));
  return rangeKeepingLength(playheadMs, length, clipLengthMs);
}

/** Where a medium laid over the clip goes: its length (else 4000 ms) from the playhead, at least 500 ms. */
export function layOverRange(playheadMs: number, mediaMs: number | null, clipLengthMs: number): StartEnd {
  const length = Math.max(SHORTEST_ADDITION_MS, Math.min(mediaMs ?? UNKNOWN_MEDIA_MS, clipLengthMs - playheadMs));
  return rangeKeepingLength(playheadMs, length, clipLengthMs);
}
