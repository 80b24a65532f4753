// Closing gaps, ripple deletes and pasting: edits that move everything after them.
// Timeline edits: each takes the clip's lists and gives new ones (null when nothing changes), or a refusal to show.
import { snapToFrame } from "./timecode";
import type { StartEnd } from "./document";
import type { SequenceEntry } from "./document-frame";
import {
  SHORTEST_ITEM_MS,
  WHOLE_CLIP,
  clipLength,
  indexUnder,
  isRefusal,
  layOut,
  layerTrack,
  overlayTrack,
  pieceLength,
  refuse,
  splitAt,
  type Refusal,
  type TimedItem,
  type TimedMarker,
  type TimelineLists,
} from "./sequence";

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
