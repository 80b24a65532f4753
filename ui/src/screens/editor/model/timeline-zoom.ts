// The timeline's zoom, ruler and scrolling: how milliseconds map to pixels.
// The timeline's view maths: zoom, ruler, scrolling, snapping and what each grip's drag gives.
import type { StartEnd } from "./document";
import { clamp } from "./timecode";

const ZOOM_VALUES = [0.2, 0.5, 1, 2, 4, 8, 16, 32, 64, 128];
const PX_PER_SECOND_AT_1 = 12;
export const DEFAULT_ZOOM = 2;
export const MAX_ZOOM = ZOOM_VALUES.length - 1;
const SHORTEST_TIMELINE_PX = 200;
const DRAWN_BEYOND_VIEW_PX = 600;
export const SNAP_PX = 6;
/** Snap targets this close to where the dragged edge was at the press are its own. */
export const OWN_EDGE_MS = 0.5;
export const CLICK_TRAVEL_PX = 4;
const RULER_MIN_TICK_PX = 90;
const RULER_STEPS_MS = [
  100, 250, 500, 1000, 2000, 5000, 10_000, 15_000, 30_000, 60_000, 120_000, 300_000, 600_000, 900_000, 1_800_000, 3_600_000,
];

export function pxPerSecond(level: number): number {
  const z = clamp(level, 0, MAX_ZOOM);
  const below = Math.floor(z);
  if (below === z) return PX_PER_SECOND_AT_1 * ZOOM_VALUES[z];
  const mix = z - below;
  const v = Math.exp((1 - mix) * Math.log(ZOOM_VALUES[below]) + mix * Math.log(ZOOM_VALUES[below + 1]));
  return PX_PER_SECOND_AT_1 * v;
}

export const msToPx = (ms: number, level: number) => (ms / 1000) * pxPerSecond(level);
export const pxToMs = (px: number, level: number) => Math.max(0, (px / pxPerSecond(level)) * 1000);
/** An item is drawn at least 1 px wide. */
export const itemWidthPx = (range: StartEnd, level: number) => Math.max(1, msToPx(range.end - range.start, level));
export const timelineWidthPx = (lengthMs: number, level: number) => Math.max(msToPx(lengthMs, level), SHORTEST_TIMELINE_PX);

/** The level at which `lengthMs` fills `widthPx`. */
export function fitLevel(lengthMs: number, widthPx: number): number {
  if (!(lengthMs > 0) || !(widthPx > 0)) return DEFAULT_ZOOM;
  const v = widthPx / (lengthMs / 1000) / PX_PER_SECOND_AT_1;
  if (v <= ZOOM_VALUES[0]) return 0;
  if (v >= ZOOM_VALUES[MAX_ZOOM]) return MAX_ZOOM;
  const below = ZOOM_VALUES.findLastIndex((value) => value <= v);
  const low = Math.log(ZOOM_VALUES[below]);
  return below + (Math.log(v) - low) / (Math.log(ZOOM_VALUES[below + 1]) - low);
}

export const stepZoom = (level: number, by: 1 | -1) => clamp(level + by, 0, MAX_ZOOM);

/** Zoom to a range: the level that shows it with room, and the scroll that puts its start 16 px in. */
export function zoomToRange(range: StartEnd, tracksWidthPx: number): { level: number; scrollLeft: number } {
  const level = fitLevel(Math.max(500, range.end - range.start), tracksWidthPx - 32);
  return { level, scrollLeft: Math.max(0, msToPx(range.start, level) - 16) };
}

export interface WheelStep {
  deltaY: number;
  /** The wheel event's `deltaMode`: 0 pixels, 1 lines, 2 pages. */
  deltaMode: number;
}

/** Control or Command with the wheel: the new level, one level per 100 px of wheel travel. */
export function wheelZoom(level: number, wheel: WheelStep, viewHeightPx: number): number {
  const unit = wheel.deltaMode === 1 ? 16 : wheel.deltaMode === 2 ? viewHeightPx : 1;
  return clamp(level - (wheel.deltaY * unit) / 100, 0, MAX_ZOOM);
}

export const pinchZoom = (levelAtStart: number, scale: number) => clamp(levelAtStart + Math.log2(scale), 0, MAX_ZOOM);

/** The scroll that keeps the time under the pointer in place after a zoom. */
export function scrollKeepingPointer(
  scrollLeft: number,
  pointerFromTracksPx: number,
  oldLevel: number,
  newLevel: number,
): number {
  const timeUnderPointer = pxToMs(scrollLeft + pointerFromTracksPx, oldLevel);
  return Math.max(0, msToPx(timeUnderPointer, newLevel) - pointerFromTracksPx);
}

/** The ruler's tick interval: the first step at least 90 px long. */
export function rulerStepMs(level: number): number {
  return RULER_STEPS_MS.find((step) => msToPx(step, level) >= RULER_MIN_TICK_PX) ?? RULER_STEPS_MS[RULER_STEPS_MS.length - 1];
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export function rulerLabel(ms: number, stepMs: number): string {
  if (stepMs < 1000) return `${(ms / 1000).toFixed(1)}s`;
  const n = Math.round(ms / 1000);
  if (n < 60) return `${n}s`;
  if (n < 3600) return `${Math.floor(n / 60)}:${twoDigits(n % 60)}`;
  return `${Math.floor(n / 3600)}:${twoDigits(Math.floor(n / 60) % 60)}:${twoDigits(n % 60)}`;
}

/** Whether an item is near enough to the visible part to be drawn. */
export function isDrawn(itemPx: { left: number; right: number }, view: { scrollLeft: number; widthPx: number }): boolean {
  return (
    itemPx.right >= view.scrollLeft - DRAWN_BEYOND_VIEW_PX && itemPx.left <= view.scrollLeft + view.widthPx + DRAWN_BEYOND_VIEW_PX
  );
}

/** The clip times drawn: the part in view and 600 px either side. */
export function shownWindow(view: { scrollLeft: number; widthPx: number }, level: number): StartEnd {
  return {
    start: pxToMs(view.scrollLeft - DRAWN_BEYOND_VIEW_PX, level),
    end: pxToMs(view.scrollLeft + view.widthPx + DRAWN_BEYOND_VIEW_PX, level),
  };
}

/** While playing: the scroll that brings the playhead back into view, or null when it is in view. */
export function followPlayheadScroll(playheadPx: number, view: { scrollLeft: number; widthPx: number }): number | null {
  const inView = playheadPx - view.scrollLeft;
  if (inView >= 0 && inView <= view.widthPx * 0.9) return null;
  return Math.max(0, playheadPx - view.widthPx * 0.25);
}
