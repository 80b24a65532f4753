// A medium of the project dropped on the timeline becomes a new piece playing all of it.
import type { EditCommand } from "../model/change";
import type { ClipDocument, MediaEntry } from "../model/document";
import { layOut } from "../model/sequence";
import { insertionIndex } from "../model/sequence-drag";
import { viewSequence } from "../model/change";
import { placeMedium } from "../model/placing";

/** The drag data type that carries a project medium's id. */
export const MEDIA_DRAG_TYPE = "text/quesk-media";

/** The edit that adds the medium `id` as a piece where it was dropped; null for a medium that is not ready. */
export function dropMedia(
  view: ClipDocument,
  projectMedia: readonly Pick<MediaEntry, "id" | "kind" | "path" | "state" | "durationMs">[],
  id: string,
  atMs: number,
): EditCommand | null {
  const medium = projectMedia.find((each) => each.id === id);
  if (!medium || medium.state !== "ready") return null;
  return placeMedium(view, medium, insertionIndex(layOut(viewSequence(view)), atMs));
}
