import { memo, useState } from "react";
import { useCommands } from "../kit/commands-context";
import { useSnapshot } from "../kit/EditorContext";
import { CaptionStart } from "../kit/properties/CaptionStart";
import { PieceInspector } from "../kit/properties/PieceInspector";

/**
 * The one selected piece, or caption phrase, beside the tracks, while Properties is not open to
 * show it: beside rather than above, so that every row stays in view on a short window. It
 * appears and goes only while no press is held on the tracks, so the lanes never change under a
 * drag. Drawn again with the selection, not with every frame of a drag.
 */
export const TimelineInspector = memo(function TimelineInspector({ pressing }: { pressing: boolean }) {
  const { context } = useCommands();
  // Read with each snapshot, so the strip follows the selection.
  const { pane } = useSnapshot();
  const { target } = context();
  const inspected = pane !== "inspector" && (target.kind === "clip" || target.kind === "phrase") ? target : null;
  const [open, setOpen] = useState(inspected !== null);
  if (!pressing && open !== (inspected !== null)) setOpen(inspected !== null);
  if (!open) return null;
  return (
    <div role="region" aria-label="Piece inspector" className="w-72 shrink-0 overflow-y-auto border-l bg-muted/20">
      {inspected?.kind === "clip" && <PieceInspector pieceId={inspected.id} />}
      {inspected?.kind === "phrase" && <CaptionStart key={inspected.id} index={Number(inspected.id.slice("phrase-".length))} />}
    </div>
  );
});
