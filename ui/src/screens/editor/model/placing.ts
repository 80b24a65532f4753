import { type EditCommand, mediaPaths, NEUTRAL_COLOUR, viewSequence } from "./change";
import type { ClipDocument, MediaEntry, StartEnd } from "./document";
import type { SequenceEntry } from "./document-frame";
import { layOut } from "./sequence";

/** Shortest line of text or medium laid over the clip from the playhead. */
export const SHORTEST_ADDITION_MS = 500;
const NEW_LINE_MS = 3000;
/** How long a medium whose length is unknown lasts when laid over the clip. */
export const UNKNOWN_MEDIA_MS = 4000;

/**
 * A range of `lengthMs` from `startMs`, moved earlier when it would pass the clip's end so that
 * it keeps its length; a clip shorter than that gets the whole clip.
 */
export function rangeKeepingLength(startMs: number, lengthMs: number, clipLengthMs: number): StartEnd {
  const start = Math.max(0, Math.min(startMs, clipLengthMs - lengthMs));
  return { start, end: Math.min(start + lengthMs, clipLengthMs) };
}

/** Where "Add a line" puts its text: up to 3000 ms from the playhead, at least 500 ms. */
export function newLineRange(playheadMs: number, clipLengthMs: number): StartEnd {
  const length = Math.max(SHORTEST_ADDITION_MS, Math.min(NEW_LINE_MS, clipLengthMs - playheadMs));
  return rangeKeepingLength(playheadMs, length, clipLengthMs);
}

/** Where a medium laid over the clip goes: its length (else 4000 ms) from the playhead, at least 500 ms. */
export function layOverRange(playheadMs: number, mediaMs: number | null, clipLengthMs: number): StartEnd {
  const length = Math.max(SHORTEST_ADDITION_MS, Math.min(mediaMs ?? UNKNOWN_MEDIA_MS, clipLengthMs - playheadMs));
  return rangeKeepingLength(playheadMs, length, clipLengthMs);
}

/** A medium's own length; a still has none, whatever its probe said. */
export const mediumLengthMs = (medium: Pick<MediaEntry, "kind" | "durationMs">) =>
  medium.kind === "image" ? null : medium.durationMs;

/**
 * A project medium as a new piece playing all of it, put at `index` of the sequence (the end when not given), with
 * its path added to the clip's files when they lack it: one edit, "adding a clip".
 */
export function placeMedium(
  view: ClipDocument,
  medium: Pick<MediaEntry, "kind" | "path" | "durationMs">,
  index?: number,
): EditCommand {
  const listed = mediaPaths(view);
  const paths = listed.includes(medium.path) ? listed : [...listed, medium.path];
  const clips = layOut(viewSequence(view));
  const lengthMs = mediumLengthMs(medium);
  const piece: SequenceEntry = {
    id: `clip-${clips.length}`,
    media: paths.indexOf(medium.path),
    sourceStartMs: 0,
    sourceEndMs: lengthMs ?? UNKNOWN_MEDIA_MS,
    timelineStartMs: 0,
    timelineEndMs: 0,
    audio: { kind: "linked" },
    framing: { kind: "auto" },
    transition: null,
    speed: 1,
    colour: NEUTRAL_COLOUR,
  };
  const at = index ?? clips.length;
  const media: EditCommand = { kind: "media", paths, clips: layOut([...clips.slice(0, at), piece, ...clips.slice(at)]) };
  return { kind: "batch", commands: [media], describing: "adding a clip" };
}
