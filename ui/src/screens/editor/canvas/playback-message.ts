// What the stage says when the piece at the playhead cannot be played.
import type { Piece } from "../model/timeline";

export const FOOTAGE_MISSING = "This footage is not here to play.";
export const RECORDING_UNPLAYABLE = "The recording this clip was cut from is in a format this window cannot play.";
export const RECORDING_MISSING = "The recording this clip was cut from is not here to play.";

/** Null while the piece plays; `source` is the file it plays, `failed` whether that file would not load. */
export function playbackMessage(piece: Piece | null, source: string | null, failed: boolean, unplayable: boolean): string | null {
  if (!piece) return null;
  if (piece.media !== null) return source === null || failed ? FOOTAGE_MISSING : null;
  if (unplayable) return RECORDING_UNPLAYABLE;
  return failed ? RECORDING_MISSING : null;
}
