/** What stops the editor from changing the clip, before any track lock. */
export interface EditorHold {
  preparing: boolean;
  /** Whether the clip can be rendered again on this machine. */
  editable: boolean;
  exporting: boolean;
}

export type TrackName = "Captions" | "Video" | "B-roll" | "Images" | "Text" | "Voiceover" | "Music" | "Effects";

export const lockedTrackReason = (track: TrackName) => `The ${track} track is locked.`;

/** Why a control that changes `track` is held, in order of precedence, or null when it is free. */
export function heldReason(hold: EditorHold, lockedTrack: TrackName | null = null): string | null {
  if (hold.preparing) return "Available once the clip has been prepared.";
  if (!hold.editable) return "This clip was made on another machine, and is edited there.";
  if (hold.exporting) return "Waiting for the export.";
  return lockedTrack ? lockedTrackReason(lockedTrack) : null;
}
