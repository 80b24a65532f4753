// A piece's timing typed in: where it starts and ends in its file.
import type { SequenceEntry } from "../../model/document-frame";
import { layOut, SHORTEST_PIECE_MS } from "../../model/sequence";
import { clamp, snapToFrame } from "../../model/timecode";
import { frameLengthMs, type LayerTimeField } from "../../model/audio-model";

/**
 * The pieces, laid end to end again, with one piece's start or end in its file moved to a typed time (null:
 * unreadable): on the frame grid and held to the file. Null when nothing changes or the piece would play less than a
 * frame (and never less than the shortest piece).
 */
export function retimedPiece(
  clips: readonly SequenceEntry[],
  id: string,
  field: LayerTimeField,
  valueMs: number | null,
  at: { frameRate: number | null; limitOf: (clip: SequenceEntry) => number },
): SequenceEntry[] | null {
  const piece = clips.find((clip) => clip.id === id);
  if (!piece || valueMs === null) return null;
  const snapped = clamp(snapToFrame(valueMs, at.frameRate), 0, at.limitOf(piece));
  const [start, end] = field === "start" ? [snapped, piece.sourceEndMs] : [piece.sourceStartMs, snapped];
  if (end - start < Math.max(SHORTEST_PIECE_MS, frameLengthMs(at.frameRate))) return null;
  if (start === piece.sourceStartMs && end === piece.sourceEndMs) return null;
  return layOut(clips.map((clip) => (clip === piece ? { ...clip, sourceStartMs: start, sourceEndMs: end } : clip)));
}
