// How an overlay comes in and goes out: one rule for the preview and the panels.
import type { StartEnd } from "./document";
import type { OverlayMotion } from "./document-layers";

/** Where an overlay stands at a moment: the shifts are fractions of the frame. */
export interface MotionState {
  opacity: number;
  dx: number;
  dy: number;
}

export const DEFAULT_MOTION: OverlayMotion = { enter: "none", exit: "none", ms: 400 };

/** How far a slide travels, as a fraction of the frame. */
export const SLIDE_DISTANCE = 0.08;

const STILL: MotionState = { opacity: 1, dx: 0, dy: 0 };

const clampUnit = (value: number) => Math.min(Math.max(value, 0), 1);

// Four decimals are finer than a pixel; a negative zero is written as 0.
const rounded = (value: number) => Math.round(value * 10_000) / 10_000 + 0;

/** The overlay's opacity and shift at clip time t; a slide comes from the right or from below. */
export function motionAt(range: StartEnd, motion: OverlayMotion, t: number): MotionState {
  const length = Math.min(motion.ms, Math.floor((range.end - range.start) / 2));
  if (!(length > 0)) return STILL;
  const entering = clampUnit((t - range.start) / length);
  const leaving = clampUnit((t - (range.end - length)) / length);
  let { opacity, dx, dy } = STILL;
  if (motion.enter !== "none") {
    opacity *= entering;
    if (motion.enter === "slide_left") dx += SLIDE_DISTANCE * (1 - entering);
    if (motion.enter === "slide_up") dy += SLIDE_DISTANCE * (1 - entering);
  }
  if (motion.exit !== "none") {
    opacity *= 1 - leaving;
    if (motion.exit === "slide_left") dx -= SLIDE_DISTANCE * leaving;
    if (motion.exit === "slide_up") dy -= SLIDE_DISTANCE * leaving;
  }
  return { opacity: rounded(opacity), dx: rounded(dx), dy: rounded(dy) };
}
