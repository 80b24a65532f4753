// Markers kept in time order, each addressed by its place in the list, and where a dragged one lands.
import type { Marker } from "./document";
import { clamp, snapToFrame } from "./timecode";

/** The list sorted by time (ties keep their order) and renumbered, with the id `kept` has now. */
export function inTimeOrder(markers: readonly Marker[], kept: Marker): { markers: Marker[]; id: string } {
  const sorted = [...markers].sort((a, b) => a.atMs - b.atMs);
  const index = sorted.indexOf(kept);
  return { markers: sorted.map((marker, i) => ({ ...marker, id: `marker-${i}` })), id: `marker-${index}` };
}

/** The list with one marker replaced by `changed`, in time order. */
export function replaceMarker(markers: readonly Marker[], id: string, changed: Marker) {
  return inTimeOrder(
    markers.map((marker) => (marker.id === id ? changed : marker)),
    changed,
  );
}

/** The list without one marker, renumbered. */
export const removeMarker = (markers: readonly Marker[], id: string): Marker[] =>
  markers.filter((marker) => marker.id !== id).map((marker, i) => ({ ...marker, id: `marker-${i}` }));

/** A marker moved by `byMs`: on the frame grid, and with all of its length inside the clip. */
export function draggedMarkerAt(
  marker: Pick<Marker, "atMs" | "durationMs">,
  byMs: number,
  frameRate: number | null,
  clipLengthMs: number,
) {
  return clamp(snapToFrame(marker.atMs + byMs, frameRate), 0, Math.max(0, clipLengthMs - marker.durationMs));
}

/** Where a marker shows on the clip: one stored past the clip's end shows at the end, and a length is cut there. */
export function markerOnClip<M extends Pick<Marker, "atMs" | "durationMs">>(marker: M, clipLengthMs: number): M {
  const atMs = clamp(marker.atMs, 0, Math.max(0, clipLengthMs));
  const durationMs = clamp(marker.durationMs, 0, Math.max(0, clipLengthMs - atMs));
  return atMs === marker.atMs && durationMs === marker.durationMs ? marker : { ...marker, atMs, durationMs };
}
