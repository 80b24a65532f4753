// Why a panel's control is held right now, from the store's snapshot.
import type { Snapshot } from "./store-types";
import type { TrackName as StoreTrack } from "./preferences";
import { type EditorHold, heldReason, type TrackName } from "../model/held";

const TRACK_SHOWN: Partial<Record<StoreTrack, TrackName>> = {
  video: "Video",
  broll: "B-roll",
  overlay: "Images",
  text: "Text",
  captions: "Captions",
  voiceover: "Voiceover",
  music: "Music",
  sfx: "Effects",
};

export const holdOf = (snapshot: Snapshot): EditorHold => ({
  preparing: snapshot.document.preparing !== null,
  editable: snapshot.view.capabilities.rerenderable,
  exporting: snapshot.busy === "exporting",
});

/** The reason a control that changes `track` (none: the clip as a whole) is held, or null. */
export function heldNow(snapshot: Snapshot, track: StoreTrack | null = null): string | null {
  const locked = track !== null && snapshot.locked.includes(track) ? (TRACK_SHOWN[track] ?? null) : null;
  return heldReason(holdOf(snapshot), locked);
}
