// Where a piece's picture lies on a stage of width × height px at a moment.
import type { ClipDocument } from "../model/document";
import { fileTimeOf, mediaEntryOf, type Piece } from "../model/timeline";
import { containedBox, coveringBox, pictureBox, stageWindowAt } from "./stage-window";

export type PictureBox = ReturnType<typeof pictureBox>;

/**
 * Borrowed media and `fit` pieces are drawn whole, `fill` pieces cover the frame around their point, and pieces of
 * the recording show their framing window; null while the picture's size is not known.
 */
export function piecePictureBox(
  view: Pick<ClipDocument, "frame" | "source" | "media">,
  piece: Piece,
  t: number,
  width: number,
  height: number,
): PictureBox | null {
  const entry = mediaEntryOf(view, piece.media);
  const picture = piece.media === null ? view.source : entry;
  if (!picture?.width || !picture.height) return null;
  const size = { width: picture.width, height: picture.height };
  const { framing } = piece;
  if (piece.media !== null || framing.kind === "fit") return containedBox(size, width, height);
  if (framing.kind === "fill") return coveringBox(size, width, height, framing.x, framing.y);
  const frame = framing.kind === "layout" && framing.frame ? { ...view.frame, ...framing.frame, manual: null } : view.frame;
  return pictureBox(stageWindowAt(frame, view.source, fileTimeOf(piece, t)), width, height);
}
