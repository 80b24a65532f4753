// The clip's pieces as the view holds them, and the cuts and sequences made from them.
import type { ClipDocument, MediaEntry, StartEnd } from "../document";
import type { PieceFraming, SequenceEntry } from "../document-frame";
import { type WireSequenceClip } from "./wire";
import { NEUTRAL_COLOUR, ms, same, sequenceClipWire } from "./wire-forms";

export const mediaPaths = (view: ClipDocument) => view.media.map((entry: MediaEntry) => entry.path);

export const viewCuts = (view: ClipDocument): StartEnd[] => view.edit.removals.map((removal) => removal.range);

export const viewSpan = (view: ClipDocument): StartEnd => ({ start: view.source.spanStartMs, end: view.source.spanEndMs });

function recordingClip(
  id: string,
  source: StartEnd,
  timeline: StartEnd,
  framing: PieceFraming = { kind: "auto" },
): SequenceEntry {
  return {
    id,
    media: null,
    sourceStartMs: source.start,
    sourceEndMs: source.end,
    timelineStartMs: timeline.start,
    timelineEndMs: timeline.end,
    audio: { kind: "linked" },
    framing,
    transition: null,
    speed: 1,
    colour: NEUTRAL_COLOUR,
  };
}

/** The sequence clips, or the recording clips that the segments (else the span) stand for. */
export function viewSequence(view: ClipDocument): SequenceEntry[] {
  if (view.sequence.length) return view.sequence;
  const { segments } = view.edit;
  if (segments.length) return segments.map((segment, i) => recordingClip(`clip-${i}`, segment.source, segment.output));
  const span = viewSpan(view);
  return [recordingClip("clip-0", span, { start: 0, end: span.end - span.start })];
}

/** What of `range` the cuts leave, in order. */
export function uncutParts(range: StartEnd, cuts: readonly StartEnd[]): StartEnd[] {
  const parts: StartEnd[] = [];
  let at = range.start;
  for (const cut of [...cuts].sort((a, b) => a.start - b.start)) {
    if (cut.start >= range.end) break;
    if (cut.end <= cut.start || cut.end <= at) continue;
    if (cut.start > at) parts.push({ start: at, end: cut.start });
    at = cut.end;
  }
  if (at < range.end) parts.push({ start: at, end: range.end });
  return parts;
}

export const roundedRange = (range: StartEnd): StartEnd => ({ start: ms(range.start), end: ms(range.end) });

/** Pieces in another order, other files, or segments that the cuts alone would not give. */
export function isBuiltFromPieces(view: ClipDocument): boolean {
  if (view.sequence.length) return true;
  const expected = uncutParts(viewSpan(view), viewCuts(view)).map(roundedRange);
  const segments = view.edit.segments.map((segment) => roundedRange(segment.source));
  return !same(segments, expected);
}

const SHORTEST_PIECE_MS = 40;

// Parts of `ranges` outside every one of `away`.
function subtract(ranges: readonly StartEnd[], away: readonly StartEnd[]): StartEnd[] {
  return ranges.flatMap((range) => uncutParts(range, away));
}

/**
 * The pieces after cutting `cuts` out of the recording and putting back what `oldCuts` took out
 * and no piece covers; null when that changes nothing or leaves nothing.
 */
export function piecesAfterCuts(
  view: ClipDocument,
  cuts: readonly StartEnd[],
  oldCuts: readonly StartEnd[],
): SequenceEntry[] | null {
  const present = viewSequence(view);
  const clips: SequenceEntry[] = [];
  for (const clip of present) {
    if (clip.media !== null) {
      clips.push(clip);
      continue;
    }
    const own = { start: clip.sourceStartMs, end: clip.sourceEndMs };
    const parts = uncutParts(own, cuts);
    if (parts.length === 1 && parts[0].start === own.start && parts[0].end === own.end) {
      clips.push(clip);
      continue;
    }
    parts
      .filter((part) => part.end - part.start >= SHORTEST_PIECE_MS)
      .forEach((part, i) =>
        clips.push({
          ...clip,
          id: i === 0 ? clip.id : `${clip.id}-${i + 1}`,
          transition: i === 0 ? clip.transition : null,
          sourceStartMs: part.start,
          sourceEndMs: part.end,
        }),
      );
  }
  const span = viewSpan(view);
  const covered = () =>
    clips.filter((clip) => clip.media === null).map((clip) => ({ start: clip.sourceStartMs, end: clip.sourceEndMs }));
  const stretches = subtract(subtract(subtract([span], uncutParts(span, oldCuts)), cuts), covered()).filter(
    (stretch) => stretch.end - stretch.start >= SHORTEST_PIECE_MS,
  );
  for (const stretch of stretches) {
    const recording = clips.filter((clip) => clip.media === null);
    const before = recording.find((clip) => ms(clip.sourceEndMs) === ms(stretch.start));
    const after = recording.find((clip) => ms(clip.sourceStartMs) === ms(stretch.end));
    if (before) {
      clips[clips.indexOf(before)] = { ...before, sourceEndMs: stretch.end };
    } else if (after) {
      clips[clips.indexOf(after)] = { ...after, sourceStartMs: stretch.start };
    } else {
      const earlier = recording.filter((clip) => clip.sourceEndMs <= stretch.start);
      const last = earlier.reduce<SequenceEntry | undefined>(
        (best, clip) => (!best || clip.sourceEndMs >= best.sourceEndMs ? clip : best),
        undefined,
      );
      const restored = recordingClip(`restored-${ms(stretch.start)}`, stretch, stretch, last?.framing);
      clips.splice(last ? clips.indexOf(last) + 1 : 0, 0, restored);
    }
  }
  if (!clips.length) return null;
  const paths = mediaPaths(view);
  return sequencesEqual(clips, present, paths) ? null : clips;
}

export function sequenceWire(clips: readonly SequenceEntry[], paths: readonly string[]): WireSequenceClip[] {
  return clips.map((clip) => sequenceClipWire(clip, paths));
}

export function sequencesEqual(a: readonly SequenceEntry[], b: readonly SequenceEntry[], paths: readonly string[]): boolean {
  return same(sequenceWire(a, paths), sequenceWire(b, paths));
}
