// The timeline's view maths: zoom, ruler, scrolling, snapping and what each grip's drag gives.
import type { TrackName } from "./tracks";
import type { ClipDocument, Music, SequenceEntry, SoundLayer, StartEnd, Waveform } from "./document";
import { layerTrack, overlayTrack } from "./sequence";
import { clamp, formatTimecode, parseTimecode, snapToFrame } from "./timecode";
import type { Selection } from "./selection";
import { selectedIds, selectionOf } from "./selection";
import { type Piece, recordingRangeOnClip } from "./timeline";
import { envelopeSliderDb, frameLengthMs, signedDbText } from "./audio-model";

const ZOOM_VALUES = [0.2, 0.5, 1, 2, 4, 8, 16, 32, 64, 128];
const PX_PER_SECOND_AT_1 = 12;
export const DEFAULT_ZOOM = 2;
export const MAX_ZOOM = ZOOM_VALUES.length - 1;
const SHORTEST_TIMELINE_PX = 200;
const DRAWN_BEYOND_VIEW_PX = 600;
const SNAP_PX = 6;
/** Snap targets this close to where the dragged edge was at the press are its own. */
const OWN_EDGE_MS = 0.5;
const CLICK_TRAVEL_PX = 4;
const RULER_MIN_TICK_PX = 90;
const RULER_STEPS_MS = [
  100, 250, 500, 1000, 2000, 5000, 10_000, 15_000, 30_000, 60_000, 120_000, 300_000, 600_000, 900_000, 1_800_000, 3_600_000,
];

export function pxPerSecond(level: number): number {
  const z = clamp(level, 0, MAX_ZOOM);
  const below = Math.floor(z);
  if (below === z) return PX_PER_SECOND_AT_1 * ZOOM_VALUES[z];
  const mix = z - below;
  const v = Math.exp((1 - mix) * Math.log(ZOOM_VALUES[below]) + mix * Math.log(ZOOM_VALUES[below + 1]));
  return PX_PER_SECOND_AT_1 * v;
}

export const msToPx = (ms: number, level: number) => (ms / 1000) * pxPerSecond(level);
export const pxToMs = (px: number, level: number) => Math.max(0, (px / pxPerSecond(level)) * 1000);
/** An item is drawn at least 1 px wide. */
export const itemWidthPx = (range: StartEnd, level: number) => Math.max(1, msToPx(range.end - range.start, level));
export const timelineWidthPx = (lengthMs: number, level: number) => Math.max(msToPx(lengthMs, level), SHORTEST_TIMELINE_PX);

/** The level at which `lengthMs` fills `widthPx`. */
export function fitLevel(lengthMs: number, widthPx: number): number {
  if (!(lengthMs > 0) || !(widthPx > 0)) return DEFAULT_ZOOM;
  const v = widthPx / (lengthMs / 1000) / PX_PER_SECOND_AT_1;
  if (v <= ZOOM_VALUES[0]) return 0;
  if (v >= ZOOM_VALUES[MAX_ZOOM]) return MAX_ZOOM;
  const below = ZOOM_VALUES.findLastIndex((value) => value <= v);
  const low = Math.log(ZOOM_VALUES[below]);
  return below + (Math.log(v) - low) / (Math.log(ZOOM_VALUES[below + 1]) - low);
}

export const stepZoom = (level: number, by: 1 | -1) => clamp(level + by, 0, MAX_ZOOM);

/** Zoom to a range: the level that shows it with room, and the scroll that puts its start 16 px in. */
export function zoomToRange(range: StartEnd, tracksWidthPx: number): { level: number; scrollLeft: number } {
  const level = fitLevel(Math.max(500, range.end - range.start), tracksWidthPx - 32);
  return { level, scrollLeft: Math.max(0, msToPx(range.start, level) - 16) };
}

export interface WheelStep {
  deltaY: number;
  /** The wheel event's `deltaMode`: 0 pixels, 1 lines, 2 pages. */
  deltaMode: number;
}

/** Control or Command with the wheel: the new level, one level per 100 px of wheel travel. */
export function wheelZoom(level: number, wheel: WheelStep, viewHeightPx: number): number {
  const unit = wheel.deltaMode === 1 ? 16 : wheel.deltaMode === 2 ? viewHeightPx : 1;
  return clamp(level - (wheel.deltaY * unit) / 100, 0, MAX_ZOOM);
}

export const pinchZoom = (levelAtStart: number, scale: number) => clamp(levelAtStart + Math.log2(scale), 0, MAX_ZOOM);

/** The scroll that keeps the time under the pointer in place after a zoom. */
export function scrollKeepingPointer(
  scrollLeft: number,
  pointerFromTracksPx: number,
  oldLevel: number,
  newLevel: number,
): number {
  const timeUnderPointer = pxToMs(scrollLeft + pointerFromTracksPx, oldLevel);
  return Math.max(0, msToPx(timeUnderPointer, newLevel) - pointerFromTracksPx);
}

/** The ruler's tick interval: the first step at least 90 px long. */
export function rulerStepMs(level: number): number {
  return RULER_STEPS_MS.find((step) => msToPx(step, level) >= RULER_MIN_TICK_PX) ?? RULER_STEPS_MS[RULER_STEPS_MS.length - 1];
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

export function rulerLabel(ms: number, stepMs: number): string {
  if (stepMs < 1000) return `${(ms / 1000).toFixed(1)}s`;
  const n = Math.round(ms / 1000);
  if (n < 60) return `${n}s`;
  if (n < 3600) return `${Math.floor(n / 60)}:${twoDigits(n % 60)}`;
  return `${Math.floor(n / 3600)}:${twoDigits(Math.floor(n / 60) % 60)}:${twoDigits(n % 60)}`;
}

/** Whether an item is near enough to the visible part to be drawn. */
export function isDrawn(itemPx: { left: number; right: number }, view: { scrollLeft: number; widthPx: number }): boolean {
  return (
    itemPx.right >= view.scrollLeft - DRAWN_BEYOND_VIEW_PX && itemPx.left <= view.scrollLeft + view.widthPx + DRAWN_BEYOND_VIEW_PX
  );
}

/** The clip times drawn: the part in view and 600 px either side. */
export function shownWindow(view: { scrollLeft: number; widthPx: number }, level: number): StartEnd {
  return {
    start: pxToMs(view.scrollLeft - DRAWN_BEYOND_VIEW_PX, level),
    end: pxToMs(view.scrollLeft + view.widthPx + DRAWN_BEYOND_VIEW_PX, level),
  };
}

/** While playing: the scroll that brings the playhead back into view, or null when it is in view. */
export function followPlayheadScroll(playheadPx: number, view: { scrollLeft: number; widthPx: number }): number | null {
  const inView = playheadPx - view.scrollLeft;
  if (inView >= 0 && inView <= view.widthPx * 0.9) return null;
  return Math.max(0, playheadPx - view.widthPx * 0.25);
}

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

/** The export range as stored: `end` is Infinity while it runs to the clip's end. */
export interface StoredExportRange {
  start: number;
  end: number;
}

/** The export range the bar and the lane show, for a clip of `clipMs`. */
export function shownExportRange(stored: StoredExportRange | null, clipMs: number): StartEnd {
  const end = Math.min(clipMs, stored?.end ?? clipMs);
  return { start: Math.max(0, Math.min(Math.max(0, end - 1), stored?.start ?? 0)), end };
}

/** The range to store for a chosen one: whole ms, at least 1 ms long, open when it reaches the end. */
export function storedExportRange(chosen: StartEnd, clipMs: number): StoredExportRange {
  const end = Math.max(1, Math.min(clipMs, Math.round(chosen.end)));
  return { start: Math.max(0, Math.min(end - 1, Math.round(chosen.start))), end: end >= clipMs ? Infinity : end };
}

export type LaneHandle = "start" | "end";

/** A selection handle moved to `ms`: on the frame grid, and never meeting the other handle. */
export function moveLaneHandle(
  handle: LaneHandle,
  ms: number,
  shown: StartEnd,
  clipMs: number,
  frameRate: number | null,
): StartEnd {
  const snapped = snapToFrame(ms, frameRate);
  return handle === "start"
    ? { start: clamp(snapped, 0, shown.end - 1), end: shown.end }
    : { start: shown.start, end: clamp(snapped, shown.start + 1, clipMs) };
}

/** Where a lane key sends a handle now at `ms`, or null for a key the lane does not use. */
export function laneKeyTarget(key: string, shift: boolean, ms: number, clipMs: number, frameRate: number | null): number | null {
  const step = frameLengthMs(frameRate) * (shift ? 10 : 1);
  switch (key) {
    case "ArrowLeft":
      return ms - step;
    case "ArrowRight":
      return ms + step;
    case "Home":
      return 0;
    case "End":
      return clipMs;
    default:
      return null;
  }
}

export const MARKER_CATEGORIES = {
  general: "General",
  review: "Review",
  hook: "Hook",
  broll: "B-roll",
  caption: "Caption",
  audio: "Audio",
  fix: "Fix",
  highlight: "Highlight",
} as const;
export type MarkerCategory = keyof typeof MARKER_CATEGORIES;

export const categoryName = (category: string) => MARKER_CATEGORIES[category as MarkerCategory] ?? MARKER_CATEGORIES.general;

/** A marker's label: its name, else its category's name and " marker". */
export const markerLabel = (marker: { name: string; category: string }) =>
  marker.name.trim() || `${categoryName(marker.category)} marker`;

const LONGEST_MARKER_NAME = 120;
const LONGEST_MARKER_NOTE = 2000;
const AT_OUTSIDE_CLIP = "Not a moment inside this clip.";

export interface MarkerDialogFields {
  name: string;
  category: string;
  /** "At" as read with the timeline's entry rules; null when it does not read. */
  atMs: number | null;
  /** "Lasts (seconds)": empty for a moment. */
  lasts: string;
  note: string;
}

/**
 * "Save" in the marker dialog: the marker's new members, or the field that stops it. A length must
 * not take the marker past the clip's end.
 */
export function markerFromDialog(
  fields: MarkerDialogFields,
  clipLengthMs: number,
):
  | { atMs: number; durationMs: number; name: string; category: string; description: string }
  | { invalid: "at"; problem: string }
  | { invalid: "lasts" } {
  const { atMs } = fields;
  if (atMs === null || atMs < 0 || atMs > clipLengthMs) return { invalid: "at", problem: AT_OUTSIDE_CLIP };
  const lasts = fields.lasts.trim();
  const seconds = lasts === "" ? 0 : Number(lasts);
  if (!Number.isFinite(seconds) || seconds < 0) return { invalid: "lasts" };
  const durationMs = Math.round(seconds * 1000);
  if (atMs + durationMs > clipLengthMs) return { invalid: "lasts" };
  return {
    atMs: Math.round(atMs),
    durationMs,
    name: [...fields.name.trim()].slice(0, LONGEST_MARKER_NAME).join(""),
    category: fields.category,
    description: [...fields.note.trim()].slice(0, LONGEST_MARKER_NOTE).join(""),
  };
}

/** Whether "Set Start Time" and "Set End Time" can take the playhead. */
export function selectionBarButtons(playheadMs: number, shown: StartEnd, held: boolean) {
  return { setStart: !held && playheadMs < shown.end, setEnd: !held && playheadMs > shown.start };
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

/** "Go to a moment": the typed time, or null when it does not read or lies past the clip's end. */
export function goToMoment(text: string, frameRate: number | null, clipLengthMs: number): number | null {
  const ms = parseTimecode(text, frameRate);
  return ms !== null && ms <= clipLengthMs ? ms : null;
}

// ---- rows

/** Each track's row height in pixels, in the order the rows are drawn. */
const ROW_PX: Readonly<Record<TrackName, number>> = {
  video: 64,
  broll: 34,
  overlay: 34,
  text: 28,
  captions: 24,
  audio: 40,
  voiceover: 28,
  music: 28,
  sfx: 24,
};
const FOLDED_ROW_PX = 20;
export const TRACK_HEADER_PX = 144;

export const rowHeightPx = (track: TrackName, folded: boolean) => (folded ? FOLDED_ROW_PX : ROW_PX[track]);

type RowView = Pick<ClipDocument, "overlays" | "audio" | "captions">;

/** The tracks drawn, in order: those with items, and always Video and Audio. */
export function shownTracks(view: RowView): TrackName[] {
  const used = new Set<TrackName>(["video", "audio"]);
  for (const overlay of view.overlays) used.add(overlayTrack(overlay));
  for (const layer of view.audio.layers) used.add(layerTrack(layer));
  if (view.audio.music) used.add("music");
  if (view.captions.phrases.length > 0) used.add("captions");
  return (Object.keys(ROW_PX) as TrackName[]).filter((track) => used.has(track));
}

/** A caption phrase's id as the selection holds it. */
export const phraseId = (index: number) => `phrase-${index}`;

export interface RowItems {
  track: TrackName;
  items: readonly { id: string; range: StartEnd }[];
}

/** Every item on the tracks drawn, by row: what a rubber band can take. */
export function rowItems(view: RowView, pieces: readonly SequenceEntry[], tracks: readonly TrackName[]): RowItems[] {
  const byTrack = (track: TrackName): RowItems["items"] => {
    if (track === "video")
      return pieces.map((piece) => ({ id: piece.id, range: { start: piece.timelineStartMs, end: piece.timelineEndMs } }));
    if (track === "captions") return view.captions.phrases.map((phrase, i) => ({ id: phraseId(i), range: phrase.range }));
    return [
      ...view.overlays.filter((overlay) => overlayTrack(overlay) === track),
      ...view.audio.layers.filter((layer) => layerTrack(layer) === track),
    ];
  };
  return tracks.map((track) => ({ track, items: byTrack(track) }));
}

export interface Band {
  range: StartEnd;
  /** The band's top and bottom, in pixels from the first row's top. */
  top: number;
  bottom: number;
}

/** The ids of every item whose box meets the band; rows are stacked in order with their heights. */
export function itemsInBand(rows: readonly RowItems[], heightOf: (track: TrackName) => number, band: Band): string[] {
  let top = 0;
  const ids: string[] = [];
  for (const row of rows) {
    const bottom = top + heightOf(row.track);
    if (bottom > band.top && top < band.bottom) {
      for (const item of row.items) if (item.range.end > band.range.start && item.range.start < band.range.end) ids.push(item.id);
    }
    top = bottom;
  }
  return ids;
}

export interface Press {
  /** Shift, or the platform's command key: adds or takes away. */
  adds: boolean;
  secondary: boolean;
}

/** The selection after a press on an item. */
export function selectionAfterPress(selection: Selection, id: string, press: Press): Selection {
  const ids = selectedIds(selection);
  if (press.adds) return selectionOf(ids.includes(id) ? ids.filter((each) => each !== id) : [...ids, id]);
  if (press.secondary && ids.includes(id)) return selection;
  return selectionOf([id]);
}

/** The selection after a rubber band; Shift adds to what was selected. */
export function selectionAfterBand(selection: Selection, banded: readonly string[], adds: boolean): Selection {
  const kept = adds ? selectedIds(selection) : [];
  return selectionOf([...kept, ...banded.filter((id) => !kept.includes(id))]);
}

/** While trimming or slipping a piece: its source start " → " its source end, and its length. */
export function pieceReadout(piece: SequenceEntry, frameRate: number | null): string {
  const time = (ms: number) => formatTimecode(ms, frameRate);
  return `${time(piece.sourceStartMs)} → ${time(piece.sourceEndMs)}  ${time(piece.timelineEndMs - piece.timelineStartMs)}`;
}

// ---- waveforms

const SILENT_DB = -60;
const DETAIL_WINDOW_PX = 3;

/** A level in dB as a height from 0 to 1. */
export const levelHeight = (db: number) => clamp((db - SILENT_DB) / -SILENT_DB, 0, 1);

/** The speech levels to draw at a zoom: the detailed list once its windows are wider than 3 px. */
export function speechLevelsAt(
  waveform: Waveform | null,
  level: number,
): { windowMs: number; levelsDb: (number | null)[] } | null {
  if (!waveform) return null;
  const detail = waveform.detail;
  const chosen = detail?.windowMs && msToPx(detail.windowMs, level) > DETAIL_WINDOW_PX ? detail : waveform;
  return chosen.windowMs && chosen.windowMs > 0 ? { windowMs: chosen.windowMs, levelsDb: chosen.levelsDb } : null;
}

export interface Bar {
  /** Clip time of the bar's start. */
  atMs: number;
  widthMs: number;
  /** 0 to 1. */
  height: number;
}

export interface PlayedStretch {
  /** Where in the levels' own time the stretch starts and ends. */
  from: number;
  to: number;
  /** Clip time where it starts, and how fast it plays. */
  atMs: number;
  speed: number;
}

/** The bars of a list of levels (one per window of the file) over the stretch a piece plays, within `shownMs`. */
export function waveformBars(
  heights: readonly (number | null)[],
  windowMs: number,
  stretch: PlayedStretch,
  shownMs: StartEnd,
): Bar[] {
  if (!(windowMs > 0) || !(stretch.speed > 0)) return [];
  const toClip = (fileMs: number) => stretch.atMs + (fileMs - stretch.from) / stretch.speed;
  const fromFile = (clipMs: number) => stretch.from + (clipMs - stretch.atMs) * stretch.speed;
  const first = Math.max(0, Math.floor(Math.max(stretch.from, fromFile(shownMs.start)) / windowMs));
  const last = Math.min(heights.length, Math.ceil(Math.min(stretch.to, fromFile(shownMs.end)) / windowMs));
  const bars: Bar[] = [];
  for (let i = first; i < last; i++) {
    const height = heights[i];
    if (height === null || height === undefined) continue;
    const start = Math.max(i * windowMs, stretch.from);
    const end = Math.min((i + 1) * windowMs, stretch.to);
    if (end > start) bars.push({ atMs: toClip(start), widthMs: (end - start) / stretch.speed, height });
  }
  return bars;
}

/** The sound levels a piece plays: the media's peaks, or for the recording the document's speech levels. */
export function pieceLevels(
  view: Pick<ClipDocument, "media" | "waveform" | "source">,
  piece: SequenceEntry,
  level: number,
): { heights: (number | null)[]; windowMs: number; stretch: PlayedStretch } | null {
  const stretch = { from: piece.sourceStartMs, to: piece.sourceEndMs, atMs: piece.timelineStartMs, speed: piece.speed };
  if (piece.media === null) {
    const levels = speechLevelsAt(view.waveform, level);
    if (!levels) return null;
    const span = view.source.spanStartMs;
    const heights = levels.levelsDb.map((db) => (db === null ? null : levelHeight(db)));
    return { heights, windowMs: levels.windowMs, stretch: { ...stretch, from: stretch.from - span, to: stretch.to - span } };
  }
  const entry = mediaEntryOf(view, piece.media);
  if (!entry?.durationMs || entry.peaks.length === 0) return null;
  const heights = entry.peaks.map((peak) => (peak === null ? null : clamp(peak, 0, 1)));
  return { heights, windowMs: entry.durationMs / entry.peaks.length, stretch };
}

/** A piece's media entry: by index, or by path for one added since the document was read. */
export function mediaEntryOf(view: Pick<ClipDocument, "media">, media: SequenceEntry["media"]) {
  if (media === null) return undefined;
  return typeof media === "string" ? view.media.find((each) => each.path === media) : view.media[media];
}

// ---- filmstrips

export const TILE_PX = 72;
export const TILE_HEIGHT_PX = (TILE_PX * 9) / 16;

export interface Tile {
  /** Pixels from the piece's left edge. */
  leftPx: number;
  /** The file time the tile shows. */
  atMs: number;
}

/** The tiles of a piece `widthPx` wide playing `from` to `to` of its file: tile i shows from + span × i / count. */
export function filmstripTiles(widthPx: number, from: number, to: number): Tile[] {
  const count = Math.max(1, Math.ceil(widthPx / TILE_PX));
  return Array.from({ length: count }, (_, i) => ({ leftPx: i * TILE_PX, atMs: from + ((to - from) * i) / count }));
}

/** Frames taken from the video itself are one per this many ms: the span per tile in whole seconds, at least 1 s. */
export const grabStepMs = (spanMs: number, count: number) => Math.max(1000, Math.round(spanMs / count / 1000) * 1000);

/** Which frame of a sheet of columns × rows frames over a file's length shows time t. */
export function sheetCell(
  atMs: number,
  sheet: { columns: number; rows: number; durationMs: number },
): { column: number; row: number } {
  const frames = sheet.columns * sheet.rows;
  const index = clamp(Math.floor((atMs / sheet.durationMs) * frames), 0, frames - 1);
  return { column: index % sheet.columns, row: Math.floor(index / sheet.columns) };
}
