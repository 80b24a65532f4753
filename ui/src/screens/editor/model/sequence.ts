// Timeline edits: each takes the clip's lists and gives new ones (null when nothing changes), or a refusal to show.
import { snapToFrame } from "./timecode";
import type { StartEnd } from "./document";
import type { PieceAudio, SequenceEntry } from "./document-frame";
import { pieceUnder, speedOf } from "./timeline";

export const SHORTEST_PIECE_MS = 40;
export const SHORTEST_ITEM_MS = 100;
export const DEFAULT_TRANSITION_MS = 500;
export const TOO_CLOSE_TO_SPLIT = "Too close to the edge of the clip to split.";
export const WHOLE_CLIP = "That would take out the whole clip.";

export interface Refusal {
  refused: string;
}

export const refuse = (refused: string): Refusal => ({ refused });

export const isRefusal = (outcome: unknown): outcome is Refusal =>
  typeof outcome === "object" && outcome !== null && "refused" in outcome;

/** An overlay or audio layer as the timeline moves it: its clip range and where it starts in its file. */
export interface TimedItem {
  id: string;
  kind: string;
  range: StartEnd;
  fromMs: number;
}

export interface TimedMarker {
  id: string;
  atMs: number;
  durationMs: number;
}

export interface TimelineLists<O extends TimedItem, L extends TimedItem, M extends TimedMarker> {
  clips: readonly SequenceEntry[];
  overlays: readonly O[];
  layers: readonly L[];
  markers: readonly M[];
}

/** Track names as the store's `locked` list holds them. */
export const overlayTrack = (overlay: Pick<TimedItem, "kind">) =>
  overlay.kind === "video" ? "broll" : overlay.kind === "text" ? "text" : "overlay";

export const layerTrack = (layer: Pick<TimedItem, "kind">) =>
  layer.kind === "music" ? "music" : layer.kind === "effect" ? "sfx" : "voiceover";

export function pieceLength(clip: SequenceEntry): number {
  return Math.max(0, Math.round((clip.sourceEndMs - clip.sourceStartMs) / speedOf(clip.speed)));
}

/** Pieces end to end in list order; a transition overlaps at most the material before it and the piece itself. */
export function layOut(clips: readonly SequenceEntry[]): SequenceEntry[] {
  let end = 0;
  return clips.map((clip) => {
    const length = pieceLength(clip);
    const overlap = clip.transition ? (clip.transition.ms ?? DEFAULT_TRANSITION_MS) : 0;
    const start = end - Math.min(overlap, length, end);
    end = start + length;
    return { ...clip, timelineStartMs: start, timelineEndMs: end };
  });
}

export const clipLength = (laid: readonly SequenceEntry[]) => laid.at(-1)?.timelineEndMs ?? 0;

export function indexUnder(laid: readonly SequenceEntry[], t: number): number {
  const spans = laid.map((clip) => ({ clip: { start: clip.timelineStartMs, end: clip.timelineEndMs } }));
  const found = pieceUnder(spans, t);
  return found ? spans.indexOf(found) : -1;
}

/** Split the piece under t at the frame-snapped source time there. */
export function splitAt(clips: readonly SequenceEntry[], t: number, frameRate: number | null): SequenceEntry[] | Refusal | null {
  const laid = layOut(clips);
  const index = indexUnder(laid, t);
  if (index < 0) return null;
  const piece = laid[index];
  const point = snapToFrame(piece.sourceStartMs + (t - piece.timelineStartMs) * speedOf(piece.speed), frameRate);
  if (point <= piece.sourceStartMs + SHORTEST_PIECE_MS || point >= piece.sourceEndMs - SHORTEST_PIECE_MS)
    return refuse(TOO_CLOSE_TO_SPLIT);
  const left = { ...piece, sourceEndMs: point };
  const right = { ...piece, id: `${piece.id}-b`, sourceStartMs: point, transition: null };
  return layOut([...laid.slice(0, index), left, right, ...laid.slice(index + 1)]);
}

export function duplicateClip(clips: readonly SequenceEntry[], id: string): SequenceEntry[] | null {
  const index = clips.findIndex((clip) => clip.id === id);
  if (index < 0) return null;
  const copy = { ...clips[index], id: `${id}-copy` };
  return layOut([...clips.slice(0, index + 1), copy, ...clips.slice(index + 1)]);
}

export type ClipMembers = Partial<Pick<SequenceEntry, "framing" | "speed" | "colour" | "transition" | "audio">>;

/** Replace the given members of the named pieces only. */
export function setClipMembers(clips: readonly SequenceEntry[], ids: readonly string[], members: ClipMembers): SequenceEntry[] {
  return layOut(clips.map((clip) => (ids.includes(clip.id) ? { ...clip, ...members } : clip)));
}

/** The piece's sound on its own: its media and source range, 0 dB, no fades. */
export function unlinkedSound(clip: SequenceEntry): PieceAudio {
  if (clip.audio.kind === "detached") return clip.audio;
  return {
    kind: "detached",
    media: clip.media,
    sourceStartMs: clip.sourceStartMs,
    sourceEndMs: clip.sourceEndMs,
    gainDb: 0,
    fadeInMs: 0,
    fadeOutMs: 0,
  };
}

export const LINKED_SOUND: PieceAudio = { kind: "linked" };

export function muteToggled(clip: SequenceEntry): PieceAudio {
  if (clip.audio.kind === "muted") return LINKED_SOUND;
  return clip.audio.kind === "linked" ? { kind: "muted" } : clip.audio;
}
