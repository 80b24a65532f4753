// Dragging a piece on the timeline: trimming, rolling, slipping and sliding it.
// Timeline edits: each takes the clip's lists and gives new ones (null when nothing changes), or a refusal to show.
import { clamp, snapToFrame } from "./timecode";
import type { SequenceEntry } from "./document-frame";
import { speedOf } from "./timeline";
import { SHORTEST_PIECE_MS, layOut } from "./sequence";

export type DragMode = "trim" | "roll" | "slip" | "slide";

export interface ClipDrag {
  id: string;
  grip: "start" | "end" | "whole";
  /** The pointer's movement in timeline milliseconds. */
  byMs: number;
}

export interface DragContext {
  mode: DragMode;
  /** The longest source end a piece may reach: the length of its media. */
  limitOf: (clip: SequenceEntry) => number;
  frameRate: number | null;
}

function replaceAt(laid: readonly SequenceEntry[], changes: Record<number, SequenceEntry>): SequenceEntry[] {
  return layOut(laid.map((clip, i) => changes[i] ?? clip));
}

/** Move the cut between two pieces, the left one's end and the right one's start together. */
function roll(laid: readonly SequenceEntry[], left: number, right: number, byMs: number, context: DragContext) {
  const [a, b] = [laid[left], laid[right]];
  const [speedA, speedB] = [speedOf(a.speed), speedOf(b.speed)];
  const low = Math.max((a.sourceStartMs + SHORTEST_PIECE_MS - a.sourceEndMs) / speedA, -b.sourceStartMs / speedB);
  const high = Math.min(
    (context.limitOf(a) - a.sourceEndMs) / speedA,
    (b.sourceEndMs - SHORTEST_PIECE_MS - b.sourceStartMs) / speedB,
  );
  const by = low <= high ? clamp(snapToFrame(byMs, context.frameRate), low, high) : 0;
  const [moveA, moveB] = [Math.round(by * speedA), Math.round(by * speedB)];
  if (moveA === 0 && moveB === 0) return null;
  return replaceAt(laid, {
    [left]: { ...a, sourceEndMs: a.sourceEndMs + moveA },
    [right]: { ...b, sourceStartMs: b.sourceStartMs + moveB },
  });
}

/** The piece keeps its place and length and shows another part of its source. */
function slip(laid: readonly SequenceEntry[], index: number, byMs: number, context: DragContext) {
  const piece = laid[index];
  const wanted = snapToFrame(-byMs * speedOf(piece.speed), context.frameRate);
  const shift = clamp(wanted, -piece.sourceStartMs, context.limitOf(piece) - piece.sourceEndMs);
  if (shift === 0) return null;
  return replaceAt(laid, {
    [index]: { ...piece, sourceStartMs: piece.sourceStartMs + shift, sourceEndMs: piece.sourceEndMs + shift },
  });
}

/** Where a piece starting at `atMs` goes: before the first piece whose middle lies after it, else last. */
export function insertionIndex(laid: readonly SequenceEntry[], atMs: number): number {
  const found = laid.findIndex((clip) => (clip.timelineStartMs + clip.timelineEndMs) / 2 > atMs);
  return found < 0 ? laid.length : found;
}

/** Take the piece out and put it where it was dropped. */
export function move(laid: readonly SequenceEntry[], index: number, byMs: number) {
  const piece = laid[index];
  const rest = laid.filter((_, i) => i !== index);
  const to = insertionIndex(rest, piece.timelineStartMs + byMs);
  if (to === index) return null;
  return layOut([...rest.slice(0, to), piece, ...rest.slice(to)]);
}

function trim(laid: readonly SequenceEntry[], index: number, grip: "start" | "end", byMs: number, context: DragContext) {
  const piece = laid[index];
  const by = byMs * speedOf(piece.speed);
  const trimmed =
    grip === "start"
      ? {
          ...piece,
          sourceStartMs: clamp(
            snapToFrame(piece.sourceStartMs + by, context.frameRate),
            0,
            piece.sourceEndMs - SHORTEST_PIECE_MS,
          ),
        }
      : {
          ...piece,
          sourceEndMs: clamp(
            snapToFrame(piece.sourceEndMs + by, context.frameRate),
            piece.sourceStartMs + SHORTEST_PIECE_MS,
            context.limitOf(piece),
          ),
        };
  if (trimmed.sourceStartMs === piece.sourceStartMs && trimmed.sourceEndMs === piece.sourceEndMs) return null;
  return replaceAt(laid, { [index]: trimmed });
}

/** A drag of a piece by the timeline's mode: roll, slip, slide, or else move and trim. */
export function dragClip(clips: readonly SequenceEntry[], drag: ClipDrag, context: DragContext): SequenceEntry[] | null {
  const laid = layOut(clips);
  const index = laid.findIndex((clip) => clip.id === drag.id);
  if (index < 0) return null;
  const { mode } = context;
  if (mode === "roll" && drag.grip !== "whole") {
    const left = drag.grip === "end" ? index : index - 1;
    return left >= 0 && left + 1 < laid.length ? roll(laid, left, left + 1, drag.byMs, context) : null;
  }
  if (mode === "slip" && drag.grip === "whole") return slip(laid, index, drag.byMs, context);
  if (mode === "slide" && drag.grip === "whole") {
    return index > 0 && index + 1 < laid.length ? roll(laid, index - 1, index + 1, drag.byMs, context) : null;
  }
  return drag.grip === "whole" ? move(laid, index, drag.byMs) : trim(laid, index, drag.grip, drag.byMs, context);
}
