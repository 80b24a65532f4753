// What the canvas bar's "Layout:" menu reads: how the selected pieces are
// framed, else how the clip is.
import type { ClipDocument } from "../model/document";
import type { PieceFraming, SequenceEntry } from "../model/document-frame";
import { layoutShort } from "../model/framing-rules";
import type { Selection } from "../model/selection";

/** The pieces of the sequence among the selected items. */
export function selectedPieces(view: Pick<ClipDocument, "sequence">, selection: Selection): SequenceEntry[] {
  const ids = selection.kind === "items" ? selection.ids : [];
  return view.sequence.filter((entry) => ids.includes(entry.id));
}

const FRAMING_NAMES: Readonly<Record<Exclude<PieceFraming["kind"], "layout">, string>> = {
  auto: "Automatic",
  fit: "Fit",
  fill: "Fill",
};

const framingName = (framing: PieceFraming) =>
  framing.kind === "layout" ? layoutShort(framing.layout) : FRAMING_NAMES[framing.kind];

export function layoutTitle(view: Pick<ClipDocument, "sequence" | "follow" | "frame">, selection: Selection): string {
  const pieces = selectedPieces(view, selection);
  if (pieces.length > 0) {
    const names = new Set(pieces.map((piece) => framingName(piece.framing)));
    return names.size === 1 ? [...names][0] : "Mixed";
  }
  if (view.follow) return "Following";
  if (view.frame.manual) return "By hand";
  return layoutShort(view.frame.layout);
}
