// "X", "Y", "W" and "H" of an overlay's box, typed as percentages of the frame.
import { roundArea } from "../../model/overlay-placement";
import type { Area } from "../../model/document";

const FIELDS = ["x", "y", "width", "height"] as const;
export type AreaField = (typeof FIELDS)[number];

const SMALLEST_SIDE = 0.05;
const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);
/** Percentages go in steps of 0.5. */
const onStep = (percent: number) => Math.round(percent * 2) / 2 / 100;

/** The box with one field set: sides kept within 5..100 %, the box kept inside the frame; null for no change. */
export function areaWithField(area: Area, field: AreaField, percent: number): Area | null {
  if (!Number.isFinite(percent)) return null;
  const value = onStep(percent);
  const next = { ...area };
  if (field === "width" || field === "height") {
    next[field] = clamp(value, SMALLEST_SIDE, 1);
    next.x = clamp(next.x, 0, 1 - next.width);
    next.y = clamp(next.y, 0, 1 - next.height);
  } else {
    next[field] = clamp(value, 0, 1 - (field === "x" ? area.width : area.height));
  }
  const rounded = roundArea(next);
  return FIELDS.every((key) => rounded[key] === area[key]) ? null : rounded;
}
