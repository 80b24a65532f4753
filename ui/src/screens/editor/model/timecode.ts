// The editor's frame grid and its time texts (HH:MM:SS:FF with a frame rate, HH:MM:SS.mmm without).

export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

const hasRate = (frameRate: number | null | undefined): frameRate is number =>
  typeof frameRate === "number" && Number.isFinite(frameRate) && frameRate > 0;

/** The time on the nearest frame, in whole milliseconds; only rounded without a frame rate. */
export function snapToFrame(ms: number, frameRate: number | null | undefined): number {
  if (!hasRate(frameRate)) return Math.round(ms);
  const frame = 1000 / frameRate;
  return Math.round(Math.round(ms / frame) * frame);
}

const two = (n: number) => String(n).padStart(2, "0");

const clockOf = (seconds: number) =>
  `${two(Math.floor(seconds / 3600))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`;

// Tolerance for float error when counting whole seconds and frames.
const EPSILON = 1e-9;

export function formatTimecode(ms: number, frameRate: number | null | undefined): string {
  const t = Number.isFinite(ms) && ms > 0 ? ms : 0;
  if (!hasRate(frameRate)) {
    const whole = Math.round(t);
    return `${clockOf(Math.floor(whole / 1000))}.${String(whole % 1000).padStart(3, "0")}`;
  }
  const frames = Math.round((t * frameRate) / 1000);
  const seconds = Math.floor((frames * 1000) / frameRate / 1000 + EPSILON);
  const frame = frames - Math.ceil(seconds * frameRate - EPSILON);
  return `${clockOf(seconds)}:${two(frame)}`;
}

const PART = /^\d+(\.\d+)?$/;

/** A typed time in milliseconds, or null when the text is not one. */
export function parseTimecode(text: string, frameRate: number | null | undefined): number | null {
  const parts = text.trim().split(":");
  if (!parts.every((part) => PART.test(part))) return null;
  const values = parts.map(Number);
  if (values.length === 4) {
    const [hours, minutes, seconds, frame] = values;
    if (!hasRate(frameRate) || !Number.isInteger(seconds) || !Number.isInteger(frame)) return null;
    if (minutes >= 60 || seconds >= 60 || frame >= Math.ceil(frameRate)) return null;
    const firstFrame = Math.ceil((hours * 3600 + minutes * 60 + seconds) * frameRate - EPSILON);
    return Math.round(((firstFrame + frame) * 1000) / frameRate);
  }
  if (values.length > 3 || values.slice(1).some((value) => value >= 60)) return null;
  return Math.round(values.reduce((total, value) => total * 60 + value, 0) * 1000);
}
