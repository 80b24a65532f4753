// Timeline edits: each takes the clip's lists and gives new ones (null when nothing changes), or a refusal to show.
import { clamp, snapToFrame } from "./timecode";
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

const refuse = (refused: string): Refusal => ({ refused });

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

// ---- length and layout ----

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

function indexUnder(laid: readonly SequenceEntry[], t: number): number {
  const spans = laid.map((clip) => ({ clip: { start: clip.timelineStartMs, end: clip.timelineEndMs } }));
  const found = pieceUnder(spans, t);
  return found ? spans.indexOf(found) : -1;
}

// ---- split ----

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

// ---- dragging a piece ----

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
function move(laid: readonly SequenceEntry[], index: number, byMs: number) {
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

// ---- one piece's members ----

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

// ---- closing a gap ----

function closeGapInItems<T extends TimedItem>(
  items: readonly T[],
  gap: StartEnd,
  track: (item: T) => string,
  readsFile: (item: T) => boolean,
  locked: readonly string[],
): T[] {
  const length = gap.end - gap.start;
  return items.flatMap((item) => {
    const { start, end } = item.range;
    if (locked.includes(track(item)) || end <= gap.start) return [item];
    if (start >= gap.end) return [{ ...item, range: { start: start - length, end: end - length } }];
    const range = { start: Math.min(start, gap.start), end: end <= gap.end ? gap.start : end - length };
    if (range.end - range.start < SHORTEST_ITEM_MS) return [];
    const fromMs = start >= gap.start && readsFile(item) ? item.fromMs + gap.end - start : item.fromMs;
    return [{ ...item, range, fromMs }];
  });
}

function closeGapInMarkers<M extends TimedMarker>(markers: readonly M[], gap: StartEnd): M[] {
  const length = gap.end - gap.start;
  return markers.flatMap((marker) => {
    if (marker.atMs >= gap.end) return [{ ...marker, atMs: marker.atMs - length }];
    if (marker.atMs >= gap.start) return [];
    const end = marker.atMs + marker.durationMs;
    if (end <= gap.start) return [marker];
    return [{ ...marker, durationMs: end <= gap.end ? gap.start - marker.atMs : marker.durationMs - length }];
  });
}

/** Close a gap left on the timeline: later overlays, layers and markers move earlier, those in it shrink or go. */
export function closeGap<O extends TimedItem, L extends TimedItem, M extends TimedMarker>(
  lists: TimelineLists<O, L, M>,
  gap: StartEnd,
  locked: readonly string[],
): TimelineLists<O, L, M> {
  return {
    clips: lists.clips,
    overlays: closeGapInItems(lists.overlays, gap, overlayTrack, (overlay) => overlay.kind === "video", locked),
    layers: closeGapInItems(lists.layers, gap, layerTrack, () => true, locked),
    markers: closeGapInMarkers(lists.markers, gap),
  };
}

// ---- ripple delete ----

/** Remove the named pieces, latest first, closing the gap each leaves. */
export function rippleDeleteClips<O extends TimedItem, L extends TimedItem, M extends TimedMarker>(
  lists: TimelineLists<O, L, M>,
  ids: readonly string[],
  locked: readonly string[],
): TimelineLists<O, L, M> | Refusal | null {
  const doomed = layOut(lists.clips)
    .filter((clip) => ids.includes(clip.id))
    .sort((a, b) => b.timelineStartMs - a.timelineStartMs);
  if (doomed.length === 0) return null;
  if (doomed.length === lists.clips.length) return refuse(WHOLE_CLIP);
  return doomed.reduce((current, piece) => {
    const before = layOut(current.clips);
    const start = before.find((clip) => clip.id === piece.id)!.timelineStartMs;
    const after = layOut(before.filter((clip) => clip.id !== piece.id));
    const gap = { start, end: start + clipLength(before) - clipLength(after) };
    return { ...closeGap(current, gap, locked), clips: after };
  }, lists);
}

/** Where a range edge cuts the timeline: split there, or the nearer edge of a piece too short to split. */
function cutPointAt(clips: readonly SequenceEntry[], t: number, frameRate: number | null) {
  const laid = layOut(clips);
  const at = Math.min(t, clipLength(laid));
  const index = indexUnder(laid, at);
  if (index < 0) return { clips: laid, point: at };
  const split = splitAt(laid, at, frameRate);
  if (split && !isRefusal(split)) return { clips: split, point: split[index + 1].timelineStartMs };
  const piece = laid[index];
  const nearStart = at - piece.timelineStartMs <= piece.timelineEndMs - at;
  return { clips: laid, point: nearStart ? piece.timelineStartMs : piece.timelineEndMs };
}

function uniqueIds(clips: readonly SequenceEntry[]): SequenceEntry[] {
  const seen = new Set<string>();
  return clips.map((clip) => {
    let id = clip.id;
    while (seen.has(id)) id = `${id}-b`;
    seen.add(id);
    return id === clip.id ? clip : { ...clip, id };
  });
}

/** Take the In to Out range out of the clip and close the gap. */
export function rippleDeleteRange<O extends TimedItem, L extends TimedItem, M extends TimedMarker>(
  lists: TimelineLists<O, L, M>,
  range: StartEnd,
  frameRate: number | null,
  locked: readonly string[],
): TimelineLists<O, L, M> | Refusal | null {
  if (range.end <= range.start) return null;
  const first = cutPointAt(lists.clips, range.start, frameRate);
  const second = cutPointAt(first.clips, range.end, frameRate);
  if (first.point >= second.point) return null;
  const kept = second.clips.filter((clip) => clip.timelineEndMs <= first.point || clip.timelineStartMs >= second.point);
  if (kept.length === 0) return refuse(WHOLE_CLIP);
  if (kept.length === second.clips.length) return null;
  const clips = layOut(uniqueIds(kept));
  const gap = { start: first.point, end: first.point + clipLength(second.clips) - clipLength(clips) };
  return { ...closeGap(lists, gap, locked), clips };
}

// ---- paste ----

export interface Pasted<O extends TimedItem, L extends TimedItem, M extends TimedMarker> extends Partial<TimelineLists<O, L, M>> {
  /** How many copied items could not be pasted. */
  skipped: number;
}

const shiftedFrom = <T extends TimedItem>(item: T, from: number, by: number): T =>
  item.range.start >= from ? { ...item, range: { start: item.range.start + by, end: item.range.end + by } } : item;

/**
 * Paste at the playhead: copied pieces go after the piece under it and push later things on; copied overlays,
 * layers and markers keep their spacing, the earliest landing at the playhead. Only the lists that received
 * something are given (all of them when pieces were pasted).
 */
export function pasteAt<O extends TimedItem, L extends TimedItem, M extends TimedMarker>(
  lists: TimelineLists<O, L, M>,
  copied: TimelineLists<O, L, M>,
  playheadMs: number,
  frameRate: number | null,
  locked: readonly string[],
): Pasted<O, L, M> {
  const at = snapToFrame(playheadMs, frameRate);
  const starts = [...copied.overlays, ...copied.layers].map((item) => item.range.start);
  const earliest = Math.min(...starts, ...copied.markers.map((marker) => marker.atMs));
  const offset = Number.isFinite(earliest) ? at - earliest : 0;
  const unlocked = (track: string) => !locked.includes(track);

  let { clips, overlays, layers, markers } = lists;
  const pastingClips = copied.clips.length > 0 && unlocked("video");
  if (pastingClips) {
    const laid = layOut(clips);
    const under = indexUnder(laid, at);
    const after = under >= 0 ? under : laid.length - 1;
    const from = laid[after]?.timelineEndMs ?? 0;
    const fresh = copied.clips.map((clip, i) => ({ ...clip, id: `pasted-clip-${i}` }));
    const by = fresh.reduce((total, clip) => total + pieceLength(clip), 0);
    clips = layOut([...laid.slice(0, after + 1), ...fresh, ...laid.slice(after + 1)]);
    overlays = overlays.map((item) => (unlocked(overlayTrack(item)) ? shiftedFrom(item, from, by) : item));
    layers = layers.map((item) => (unlocked(layerTrack(item)) ? shiftedFrom(item, from, by) : item));
    markers = markers.map((marker) => (marker.atMs >= from ? { ...marker, atMs: marker.atMs + by } : marker));
  }
  const length = clipLength(layOut(clips));
  const place = <T extends TimedItem>(items: readonly T[], track: (item: T) => string, name: string) =>
    items
      .filter((item) => unlocked(track(item)))
      .map((item) => ({ ...item, range: { start: item.range.start + offset, end: Math.min(length, item.range.end + offset) } }))
      .filter((item) => item.range.end - item.range.start >= SHORTEST_ITEM_MS)
      .map((item, i) => ({ ...item, id: `pasted-${name}-${i}` }));
  const newOverlays = place(copied.overlays, overlayTrack, "overlay");
  const newLayers = place(copied.layers, layerTrack, "layer");
  const newMarkers = copied.markers
    .map((marker) => ({ ...marker, atMs: marker.atMs + offset }))
    .filter((marker) => marker.atMs <= length)
    .map((marker, i) => ({ ...marker, id: `pasted-marker-${i}` }));

  const pastedCount = (pastingClips ? copied.clips.length : 0) + newOverlays.length + newLayers.length + newMarkers.length;
  const copiedCount = copied.clips.length + copied.overlays.length + copied.layers.length + copied.markers.length;
  const send = <T>(received: boolean, list: T) => (pastingClips || received ? list : undefined);
  return {
    clips: pastingClips ? clips : undefined,
    overlays: send(newOverlays.length > 0, [...overlays, ...newOverlays]),
    layers: send(newLayers.length > 0, [...layers, ...newLayers]),
    markers: send(newMarkers.length > 0, [...markers, ...newMarkers]),
    skipped: copiedCount - pastedCount,
  };
}
