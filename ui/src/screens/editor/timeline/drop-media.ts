// A medium of the project dropped on the timeline becomes a new piece playing all of it.
import type { EditCommand } from "../model/change";
import { mediaPaths, NEUTRAL_COLOUR, viewSequence } from "../model/change";
import type { ClipDocument, MediaEntry, SequenceEntry } from "../model/document";
import { insertionIndex, layOut } from "../model/sequence";
import { UNKNOWN_MEDIA_MS } from "../panels/placing";

/** The drag data type that carries a project medium's id. */
export const MEDIA_DRAG_TYPE = "text/quesk-media";

/** The edit that adds the medium `id` as a piece where it was dropped; null for a medium that is not ready. */
export function dropMedia(
  view: ClipDocument,
  projectMedia: readonly Pick<MediaEntry, "id" | "path" | "state" | "durationMs">[],
  id: string,
  atMs: number,
): EditCommand | null {
  const medium = projectMedia.find((each) => each.id === id);
  if (!medium || medium.state !== "ready") return null;
  const listed = mediaPaths(view);
  const paths = listed.includes(medium.path) ? listed : [...listed, medium.path];
  const clips = layOut(viewSequence(view));
  const piece: SequenceEntry = {
    id: `clip-${clips.length}`,
    media: paths.indexOf(medium.path),
    sourceStartMs: 0,
    sourceEndMs: medium.durationMs ?? UNKNOWN_MEDIA_MS,
    timelineStartMs: 0,
    timelineEndMs: 0,
    audio: { kind: "linked" },
    framing: { kind: "auto" },
    transition: null,
    speed: 1,
    colour: NEUTRAL_COLOUR,
  };
  const at = insertionIndex(clips, atMs);
  return { kind: "media", paths, clips: layOut([...clips.slice(0, at), piece, ...clips.slice(at)]) };
}
