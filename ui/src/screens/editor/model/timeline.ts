// The clip's timeline as pieces that map clip time to file time, and the lookups every tool shares.
import { NEUTRAL_COLOUR, viewSequence } from "./change";
import type { ClipDocument, MediaEntry, StartEnd } from "./document";
import type {
  ColourGrade,
  MarkerPathPoint,
  PieceAudio,
  PieceFraming,
  PieceMedia,
  SequenceEntry,
  Transition,
} from "./document-frame";

export interface Piece {
  /** Where the piece sits on the clip's timeline. */
  clip: StartEnd;
  /** Index into the document's media list; null for the recording. */
  media: PieceMedia;
  /** Where the piece starts in its file. */
  fromMs: number;
  /** The sequence entry's id; null for a piece of the edit segments or the whole span. */
  clipId: string | null;
  framing: PieceFraming;
  audio: PieceAudio;
  transition: Transition | null;
  speed: number;
  colour: ColourGrade;
}

/** The media entry a piece plays: by its index, or by its path in older documents; null for the recording. */
export function mediaEntryOf(view: Pick<ClipDocument, "media">, media: PieceMedia): MediaEntry | null {
  if (media === null) return null;
  return (typeof media === "string" ? view.media.find((entry) => entry.path === media) : view.media[media]) ?? null;
}

export const speedOf = (speed: number) => (Number.isFinite(speed) ? speed : 1);

function pieceOfClip(clip: SequenceEntry, clipId: string | null): Piece {
  return {
    clip: { start: clip.timelineStartMs, end: clip.timelineEndMs },
    media: clip.media,
    fromMs: clip.sourceStartMs,
    clipId,
    framing: clip.framing,
    audio: clip.audio,
    transition: clip.transition,
    speed: speedOf(clip.speed),
    colour: clip.colour ?? NEUTRAL_COLOUR,
  };
}

/** One piece per sequence entry; for a plain cut one per edit segment, else one over the whole span. */
export function timelinePieces(view: ClipDocument): Piece[] {
  const fromSequence = view.sequence.length > 0;
  return viewSequence(view).map((clip) => pieceOfClip(clip, fromSequence ? clip.id : null));
}

const contains = (piece: { clip: StartEnd }, t: number) => piece.clip.start <= t && t < piece.clip.end;

/** The piece an edit acts on: the first piece with start ≤ t < end. */
export function pieceUnder<T extends { clip: StartEnd }>(pieces: readonly T[], t: number): T | null {
  return pieces.find((piece) => contains(piece, t)) ?? null;
}

/**
 * The piece shown at t: the last piece containing it, so the later one inside a transition; at or after the last
 * piece's start, the last piece (the very end of the clip shows its last frame).
 */
export function pieceAt<T extends { clip: StartEnd }>(pieces: readonly T[], t: number): T | null {
  const found = pieces.findLast((piece) => contains(piece, t));
  if (found) return found;
  const last = pieces.at(-1);
  return last && t >= last.clip.start ? last : null;
}

const samePiece = (a: Piece, b: Piece) =>
  a.media === b.media && a.fromMs === b.fromMs && a.clip.start === b.clip.start && a.clip.end === b.clip.end;

export function nextPiece(pieces: readonly Piece[], piece: Piece): Piece | null {
  const index = pieces.findIndex((other) => samePiece(other, piece));
  return index >= 0 ? (pieces[index + 1] ?? null) : null;
}

export const fileTimeOf = (piece: Piece, clipMs: number) => piece.fromMs + (clipMs - piece.clip.start) * piece.speed;

export const clipTimeOfFile = (piece: Piece, fileMs: number) => piece.clip.start + (fileMs - piece.fromMs) / piece.speed;

/** The part of the recording a piece plays. */
const recordingRange = (piece: Piece): StartEnd => ({ start: piece.fromMs, end: fileTimeOf(piece, piece.clip.end) });

/** Clip time as time in the span: recording pieces map to their file time; anything else keeps the clip time. */
export function spanTimeOf(pieces: readonly Piece[], spanStartMs: number, clipMs: number): number {
  const piece = pieceAt(pieces, clipMs);
  return piece && piece.media === null ? fileTimeOf(piece, clipMs) - spanStartMs : clipMs;
}

/** A recording time on the clip: the first recording piece that plays it; null where that moment was cut out. */
export function clipTimeOfRecording(pieces: readonly Piece[], sourceMs: number): number | null {
  const piece = pieces.find((p) => {
    if (p.media !== null) return false;
    const range = recordingRange(p);
    return range.start <= sourceMs && sourceMs <= range.end;
  });
  return piece ? clipTimeOfFile(piece, sourceMs) : null;
}

/** A stretch of the recording as clip ranges, one per recording piece that plays part of it. */
export function recordingRangeOnClip(pieces: readonly Piece[], range: StartEnd): StartEnd[] {
  return pieces.flatMap((piece) => {
    if (piece.media !== null) return [];
    const played = recordingRange(piece);
    const start = Math.max(range.start, played.start);
    const end = Math.min(range.end, played.end);
    return start < end ? [{ start: clipTimeOfFile(piece, start), end: clipTimeOfFile(piece, end) }] : [];
  });
}

/** The stretch of the recording the timeline covers: the span widened to every recording piece. */
export function coveredRecording(pieces: readonly Piece[], span: StartEnd): StartEnd {
  const ranges = pieces.filter((piece) => piece.media === null).map(recordingRange);
  return {
    start: Math.round(Math.min(span.start, ...ranges.map((range) => range.start))),
    end: Math.round(Math.max(span.end, ...ranges.map((range) => range.end))),
  };
}

/** Where a piece's detached sound is at a clip time; null unless its sound is detached. */
export function detachedSoundTime(piece: Piece, clipMs: number): number | null {
  return piece.audio.kind === "detached" ? piece.audio.sourceStartMs + (clipMs - piece.clip.start) : null;
}

/** Whether `next` simply plays on from `piece`, so one player can carry both. */
export function continues(piece: Piece, next: Piece): boolean {
  return (
    piece.media === next.media &&
    piece.speed === next.speed &&
    next.transition === null &&
    Math.abs(next.clip.start - piece.clip.end) <= 1 &&
    Math.abs(next.fromMs - fileTimeOf(piece, piece.clip.end)) <= 1
  );
}

export interface TransitionAt {
  leaving: Piece;
  arriving: Piece;
  /** 0 at the arriving piece's start, 1 at the leaving piece's end. */
  progress: number;
}

export function transitionAt(pieces: readonly Piece[], clipMs: number): TransitionAt | null {
  for (let i = 1; i < pieces.length; i++) {
    const [leaving, arriving] = [pieces[i - 1], pieces[i]];
    if (!arriving.transition || arriving.clip.start >= leaving.clip.end) continue;
    if (clipMs >= arriving.clip.start && clipMs <= leaving.clip.end) {
      const progress = (clipMs - arriving.clip.start) / (leaving.clip.end - arriving.clip.start);
      return { leaving, arriving, progress };
    }
  }
  return null;
}

/** Where each path of the tracking marker is at a time in the span; a path with nothing to show gives nothing. */
export function markerPositionsAt(paths: readonly (readonly MarkerPathPoint[])[], spanMs: number): MarkerPathPoint[] {
  return paths.flatMap((path) => {
    const index = path.findLastIndex((point) => point.timeMs <= spanMs);
    if (index < 0 || !(path[index].size > 0)) return [];
    const [point, later] = [path[index], path[index + 1]];
    if (!later) return point.timeMs === spanMs ? [point] : [];
    if (!(later.size > 0)) return [point];
    const share = (spanMs - point.timeMs) / (later.timeMs - point.timeMs);
    return [{ ...point, timeMs: spanMs, x: point.x + (later.x - point.x) * share, y: point.y + (later.y - point.y) * share }];
  });
}
