// The timeline's rows: which tracks show, their heights and the items on each.
import type { TrackName } from "./tracks";
import type { ClipDocument, StartEnd } from "./document";
import type { Waveform } from "./document-layers";
import type { SequenceEntry } from "./document-frame";
import { layerTrack, overlayTrack } from "./sequence";
import { clamp, formatTimecode } from "./timecode";
import type { Selection } from "./selection";
import { selectedIds, selectionOf } from "./selection";
import { msToPx } from "./timeline-zoom";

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
