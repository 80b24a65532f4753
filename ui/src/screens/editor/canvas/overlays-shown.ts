// Which overlays the canvas holds at the playhead.
import type { Overlay } from "../model/document-layers";

/** A video this close to its start is loaded, hidden, so that it plays at once. */
const VIDEO_LEAD_MS = 1000;

export interface ShownOverlay {
  overlay: Overlay;
  /** Held ready but not drawn yet. */
  hidden: boolean;
}

const showsAt = ({ opacity, range }: Overlay, t: number) => opacity > 0 && range.start <= t && t < range.end;

const startsSoon = ({ kind, range }: Overlay, t: number) =>
  kind === "video" && range.start > t && range.start - t <= VIDEO_LEAD_MS;

/**
 * The overlays seen at t, in their order, with the videos about to start held hidden among them;
 * the one `held` (a line being retyped) is seen wherever t is.
 */
export function overlaysShown(overlays: readonly Overlay[], t: number, held: string | null = null): ShownOverlay[] {
  return overlays.flatMap((overlay): ShownOverlay[] => {
    if (overlay.id === held || showsAt(overlay, t)) return [{ overlay, hidden: false }];
    return startsSoon(overlay, t) ? [{ overlay, hidden: true }] : [];
  });
}
