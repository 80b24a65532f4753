// The minimap's maths: which part of the clip the tracks show, and the scroll that centres a time.
import { clamp } from "../model/timecode";
import { msToPx } from "../model/timeline-zoom";

/** The part in view as fractions of the whole timeline's width. */
export function visibleShare(scrollLeftPx: number, viewWidthPx: number, timelinePx: number): { start: number; size: number } {
  if (!(timelinePx > 0)) return { start: 0, size: 1 };
  const size = clamp(viewWidthPx / timelinePx, 0, 1);
  return { start: clamp(scrollLeftPx / timelinePx, 0, 1 - size), size };
}

/** The time at a point of the minimap, `fraction` of the way along it. */
export const minimapTime = (fraction: number, lengthMs: number) => clamp(fraction, 0, 1) * Math.max(0, lengthMs);

/** The scroll that puts `ms` in the middle of the view. */
export const centredScroll = (ms: number, level: number, viewWidthPx: number) => Math.max(0, msToPx(ms, level) - viewWidthPx / 2);
