// Small number rules the editor's views share.
/** A time on the frame grid of `frameRate`, or a whole millisecond without one. */
export function snapToFrame(ms: number, frameRate: number | null): number {
  if (!frameRate || frameRate <= 0) return Math.round(ms);
  const frame = 1000 / frameRate;
  return Math.round(Math.round(ms / frame) * frame);
}

/** One frame in ms, or 1 ms without a frame rate. */
export const frameLengthMs = (frameRate: number | null) => (frameRate && frameRate > 0 ? 1000 / frameRate : 1);

export const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));
