// The Markers panel's filters and the edits a marker's row and notes make.
import type { Marker, MarkerNote } from "../../model/document";

export const MOST_NOTES = 50;
export const WRITE_NOTE_FIRST = "Write the note first.";
export const TOO_MANY_NOTES = "A marker keeps at most 50 notes.";
export const LONGEST_NAME = 120;

/** Whether a note can be added to the marker, or why not. */
export function noteRefusal(marker: Pick<Marker, "notes">, text: string): string | null {
  if (text.trim() === "") return WRITE_NOTE_FIRST;
  return marker.notes.length >= MOST_NOTES ? TOO_MANY_NOTES : null;
}

export const withNote = (markers: readonly Marker[], id: string, note: MarkerNote): Marker[] =>
  markers.map((marker) =>
    marker.id === id ? { ...marker, notes: [...marker.notes, { ...note, text: note.text.trim() }] } : marker,
  );

/** The markers with one renamed, its name trimmed and cut to the longest a name may be; null when nothing changes. */
export function renamed(markers: readonly Marker[], id: string, typed: string): Marker[] | null {
  const name = typed.trim().slice(0, LONGEST_NAME);
  const marker = markers.find((each) => each.id === id);
  if (!marker || marker.name === name) return null;
  return markers.map((each) => (each === marker ? { ...each, name } : each));
}

export type ReviewState = "all" | "open" | "resolved";

export interface MarkerFilter {
  /** Null: every category. */
  category: string | null;
  state: ReviewState;
}

export const ALL_MARKERS: MarkerFilter = { category: null, state: "all" };

/** Open or resolved is asked only where markers ask for review or a fix. */
export const hasReviewMarkers = (markers: readonly Marker[]) =>
  markers.some((marker) => marker.category === "review" || marker.category === "fix");

export function filteredMarkers(markers: readonly Marker[], filter: MarkerFilter): Marker[] {
  const byState = hasReviewMarkers(markers) ? filter.state : "all";
  return markers.filter(
    (marker) =>
      (filter.category === null || marker.category === filter.category) &&
      (byState === "all" || marker.resolved === (byState === "resolved")),
  );
}

/** What the list says when it shows nothing. */
export function emptyMarkersText(markers: readonly Marker[], filter: MarkerFilter): string {
  if (markers.length === 0) return "No markers yet. Press M to mark the playhead.";
  if (hasReviewMarkers(markers) && filter.state === "open") return "Nothing here is still open.";
  if (hasReviewMarkers(markers) && filter.state === "resolved") return "Nothing here has been resolved yet.";
  return "No markers here.";
}
