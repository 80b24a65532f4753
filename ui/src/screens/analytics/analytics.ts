// The figures of the analytics screen: periods, change lines, the chart's
// geometry and the platform bars.

export const PERIODS = [7, 30, 90, 365] as const;
export const FIRST_PERIOD = 30;

export const periodLabel = (days: number) => (days === 365 ? "Last 12 months" : `Last ${days} days`);

export interface Change {
  text: string;
  direction: "none" | "up" | "down";
}

/** A change against the previous period; below half a percent it is no change. */
export function changeLine(delta: number): Change {
  if (Math.abs(delta) < 0.005) return { text: "No change", direction: "none" };
  return { text: `${Math.round(Math.abs(delta) * 100)}%`, direction: delta > 0 ? "up" : "down" };
}

export const percent = (fraction: number) => `${(fraction * 100).toFixed(1)}%`;

export const CHART_WIDTH = 720;
const TOP = 12;
const BOTTOM = 8;

export interface Figure {
  /** The scale's top: the largest value, never below the floor. */
  max: number;
  plot: number;
  step: number;
  x: (index: number) => number;
  y: (value: number) => number;
  guides: [number, number, number];
}

/** A figure of `height` units for `values`; `floor` is 1 for the bars and 0.01 for the line. */
export function figure(values: readonly number[], height: number, floor: number): Figure {
  const plot = height - TOP - BOTTOM;
  const max = Math.max(floor, ...values);
  const step = values.length > 1 ? CHART_WIDTH / (values.length - 1) : CHART_WIDTH;
  return {
    max,
    plot,
    step,
    x: (index) => index * step,
    y: (value) => TOP + plot - (value / max) * plot,
    guides: [TOP, TOP + plot / 2, TOP + plot],
  };
}

/** Width of one bar among `count`, held within 2 to 28 units. */
export const barWidth = (count: number) => Math.min(28, Math.max(2, CHART_WIDTH / count - 2));

/** Which points' dates are written under the chart: the first, the middle of more than two, the last. */
export function dateMarks(count: number): number[] {
  if (count === 0) return [];
  if (count === 1) return [0];
  if (count === 2) return [0, 1];
  return [0, Math.floor(count / 2), count - 1];
}

/** The point under the pointer, at a fraction of the drawing's width. */
export const pickedPoint = (fraction: number, count: number) =>
  Math.min(count - 1, Math.max(0, Math.round(fraction * (count - 1))));

/** A platform's bar as a percentage of the largest platform's views, never below 2. */
export function platformShare(views: number, largest: number): number {
  return Math.max(2, (views / Math.max(1, largest)) * 100);
}

export const countWord = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;
