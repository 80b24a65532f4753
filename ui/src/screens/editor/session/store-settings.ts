// How unacknowledged changes and their base revisions combine.
import { mergeChanges } from "../model/change";
import type { WireChange } from "../model/change";

export const lower = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.min(a, b));
export const merged = (earlier: WireChange | null, later: WireChange | null) =>
  earlier && later ? mergeChanges(earlier, later) : (earlier ?? later);
