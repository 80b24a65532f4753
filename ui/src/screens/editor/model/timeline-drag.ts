// What a drag on the timeline gives: snapping, each grip's move, fades, transitions and volume points.
// The timeline's view maths: zoom, ruler, scrolling, snapping and what each grip's drag gives.
import type { ClipDocument, StartEnd } from "./document";
import type { Music, SoundLayer } from "./document-layers";
import { clamp, snapToFrame } from "./timecode";
import { type Piece, recordingRangeOnClip } from "./timeline";
import { envelopeSliderDb, frameLengthMs, signedDbText } from "./audio-model";
import { CLICK_TRAVEL_PX, OWN_EDGE_MS, SNAP_PX, pxToMs } from "./timeline-zoom";

/** Snapping applies when the setting and the Alt key differ. */
export const snapsNow = (snappingOn: boolean, altHeld: boolean) => snappingOn !== altHeld;

/** A point snapped to the nearest target closer than 6 px, with the target (null when none is). */
export function snapPoint(ms: number, targets: readonly number[], level: number): { ms: number; target: number | null } {
  const reach = pxToMs(SNAP_PX, level);
  let best: number | null = null;
  for (const target of targets) {
    const distance = Math.abs(target - ms);
    if (distance < reach && (best === null || distance < Math.abs(best - ms))) best = target;
  }
  return { ms: best ?? ms, target: best };
}

/**
 * A drag's movement snapped: the moving edge nearest to a target (within 6 px) lands on it.
 * `edges` are where the moving edges were at the press; their own places are not targets.
 */
export function snapDrag(
  edges: readonly number[],
  byMs: number,
  targets: readonly number[],
  level: number,
): { byMs: number; guideMs: number | null } {
  const reach = pxToMs(SNAP_PX, level);
  let best: { byMs: number; distance: number; guideMs: number } | null = null;
  for (const edge of edges) {
    for (const target of targets) {
      if (Math.abs(target - edge) < OWN_EDGE_MS) continue;
      const distance = Math.abs(target - (edge + byMs));
      if (distance < reach && (best === null || distance < best.distance)) {
        best = { byMs: target - edge, distance, guideMs: target };
      }
    }
  }
  return best ? { byMs: best.byMs, guideMs: best.guideMs } : { byMs, guideMs: null };
}

/** A press released after moving less than 4 px both ways is a click. */
export const isClick = (dxPx: number, dyPx: number) => Math.abs(dxPx) < CLICK_TRAVEL_PX && Math.abs(dyPx) < CLICK_TRAVEL_PX;

export type Grip = "whole" | "start" | "end";

export interface TimedItem {
  range: StartEnd;
  fromMs: number;
}

export interface TimedItemLimits {
  frameRate: number | null;
  clipLengthMs: number;
  /** Whether the item plays a file from `fromMs` (video overlays and sound layers). */
  readsFile: boolean;
  /** The file's length when known. */
  fileLengthMs: number | null;
}

/** What dragging an overlay or a sound layer by one of its grips gives. */
export function dragTimedItem<T extends TimedItem>(item: T, grip: Grip, byMs: number, limits: TimedItemLimits): T {
  const frame = frameLengthMs(limits.frameRate);
  const start = snapToFrame(item.range.start, limits.frameRate);
  const end = snapToFrame(item.range.end, limits.frameRate);
  if (grip === "whole") {
    const length = item.range.end - item.range.start;
    const newStart = clamp(start + byMs, 0, Math.max(0, limits.clipLengthMs - length));
    return { ...item, range: { start: newStart, end: newStart + length } };
  }
  if (grip === "start") {
    const fileBegins = limits.readsFile ? item.range.start - item.fromMs : 0;
    const newStart = Math.min(Math.max(start + byMs, 0, fileBegins), item.range.end - frame);
    const fromMs = limits.readsFile ? item.fromMs + (newStart - item.range.start) : item.fromMs;
    return { ...item, fromMs, range: { start: newStart, end: item.range.end } };
  }
  const fileEnds =
    limits.readsFile && limits.fileLengthMs !== null ? item.range.start + limits.fileLengthMs - item.fromMs : Infinity;
  const newEnd = Math.max(Math.min(end + byMs, limits.clipLengthMs, fileEnds), item.range.start + frame);
  return { ...item, range: { start: item.range.start, end: newEnd } };
}

export type TimedItemKind = "text" | "broll" | "image" | "voiceover" | "music" | "effect";
const TIMED_ITEM_NAMES: Record<TimedItemKind, string> = {
  text: "text",
  broll: "b-roll",
  image: "image",
  voiceover: "voiceover",
  music: "music cue",
  effect: "effect",
};

export const dragDescribing = (kind: TimedItemKind, grip: Grip) =>
  `${grip === "whole" ? "moving" : "trimming"} ${TIMED_ITEM_NAMES[kind]}`;

export const FADE_DESCRIBING = "changing a fade";
export const TRANSITION_DESCRIBING = "changing a transition length";
export const VOLUME_DESCRIBING = "shaping a sound’s volume";

const SHORTEST_TRANSITION_MS = 100;
const LONGEST_TRANSITION_MS = 2000;

/** A transition's length after dragging its handle, held by both pieces it joins. */
export function dragTransitionLength(lengthMs: number, byMs: number, pieceMs: number, previousPieceMs: number): number {
  const longest = Math.min(LONGEST_TRANSITION_MS, pieceMs, previousPieceMs);
  return Math.round(clamp(lengthMs + byMs, SHORTEST_TRANSITION_MS, longest));
}

const VOLUME_ROW_DB = 36;

/** A volume point dragged up by `upPx` in a row `rowHeightPx` high. */
export function dragVolumePoint(gainDb: number, upPx: number, rowHeightPx: number): number {
  return envelopeSliderDb(gainDb + (upPx / rowHeightPx) * VOLUME_ROW_DB);
}

export const volumePointLabel = (index: number, gainDb: number) => `Volume point ${index + 1}, ${signedDbText(gainDb)}`;

export type DragMode = "trim" | "roll" | "slip" | "slide";

/** How a piece's drag is named in the history, by the mode it ran under. */
export function pieceDragDescribing(mode: DragMode, grip: Grip): string {
  if (mode === "roll" && grip !== "whole") return "rolling a cut";
  if (mode === "slip" && grip === "whole") return "slipping a clip";
  if (mode === "slide" && grip === "whole") return "sliding a clip";
  return grip === "whole" ? "moving a clip" : "trimming a clip";
}

export type Dragged =
  | { kind: "piece" | "overlay" | "layer"; id: string }
  | { kind: "marker"; atMs: number }
  | { kind: "caption"; phrase: number }
  | { kind: "playhead" };

/** The music bed's beats, the bed repeated over the clip's length. */
export function bedBeats(music: Pick<Music, "beatsMs" | "durationMs">, clipLengthMs: number): number[] {
  const loop = music.durationMs && music.durationMs > 0 ? music.durationMs : Infinity;
  const times: number[] = [];
  for (const beat of music.beatsMs) for (let ms = beat; ms < clipLengthMs; ms += loop) times.push(ms);
  return times.sort((a, b) => a - b);
}

type SnapView = Pick<ClipDocument, "overlays" | "audio" | "markers" | "captions" | "silence">;

/** Every time a dragged edge or point may snap to, leaving out the dragged item's own. */
export function snapTargets(
  view: SnapView,
  pieces: readonly Piece[],
  at: { playheadMs: number; exportRange: StartEnd; clipLengthMs: number },
  dragged: Dragged | null,
): number[] {
  const not = (kind: Dragged["kind"], id: string) => !(dragged?.kind === kind && "id" in dragged && dragged.id === id);
  const edges = (range: StartEnd) => [range.start, range.end];
  const beatsOf = (layer: SoundLayer) =>
    layer.beatsMs
      .map((beat) => layer.range.start + (beat - layer.fromMs))
      .filter((ms) => ms >= layer.range.start && ms < layer.range.end);
  return [
    0,
    at.clipLengthMs,
    ...(dragged?.kind === "playhead" ? [] : [at.playheadMs]),
    ...edges(at.exportRange),
    ...pieces.filter((piece) => piece.clipId === null || not("piece", piece.clipId)).flatMap((piece) => edges(piece.clip)),
    ...view.overlays.filter((overlay) => not("overlay", overlay.id)).flatMap((overlay) => edges(overlay.range)),
    ...view.audio.layers.filter((layer) => not("layer", layer.id)).flatMap((layer) => edges(layer.range)),
    ...view.markers
      .filter((marker) => !(dragged?.kind === "marker" && dragged.atMs === marker.atMs))
      .flatMap((marker) => [marker.atMs, marker.atMs + marker.durationMs]),
    ...view.captions.phrases
      .filter((_, p) => !(dragged?.kind === "caption" && dragged.phrase === p))
      .flatMap((phrase) => phrase.words.flatMap((word) => edges(word.range))),
    ...(view.silence ?? []).flatMap((silence) => recordingRangeOnClip(pieces, silence).flatMap(edges)),
    ...view.audio.layers.filter((layer) => layer.kind === "music" && not("layer", layer.id)).flatMap(beatsOf),
    ...(view.audio.music ? bedBeats(view.audio.music, at.clipLengthMs) : []),
  ];
}
