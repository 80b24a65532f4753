import type { ClipDocument } from "./document";

export type EditorView = ClipDocument;

/** The clip's length: the end of its last piece, else its kept segments, else its span. */
export function clipDuration(view: EditorView): number {
  const last = view.sequence.at(-1);
  if (last) return last.timelineEndMs;
  const segments = view.edit.segments;
  if (segments.length > 0) return segments.reduce((sum, { source }) => sum + (source.end - source.start), 0);
  return Math.max(0, view.source.spanEndMs - view.source.spanStartMs);
}
