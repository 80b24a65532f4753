// Choosing a pane of the frame: a press on the picture (not on an overlay) chooses the pane under it, which the
// pane commands then act on; the chosen pane is outlined in its box's colour.
import { useEffect, useRef } from "react";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { momentOf } from "../../model/playhead-framing";
import { usePlayhead } from "../../kit/use-playback";
import { BOX_COLOURS } from "../../model/box-geometry";
import { panesAt } from "../../model/panes-at";

/** Where a press reaches the picture itself rather than something drawn over it. */
const ON_PICTURE = "[data-slot=stage], [data-slot=overlay-layer], [data-slot=deck-layer], [data-slot=deck-layer] *";

export function PaneChooser() {
  const { store } = useEditor();
  const { view, reframing, cropping, chosenPane } = useSnapshot();
  const playheadMs = usePlayhead();
  const marker = useRef<HTMLSpanElement>(null);
  const panes = panesAt(momentOf(view, playheadMs));
  const cells = !reframing && cropping === null && panes?.kind === "boxes" && panes.cells.length > 1 ? panes.cells : null;
  // The press reads the cells of the latest drawing, so listening does not restart as the playhead moves.
  const latest = useRef(cells);
  useEffect(() => {
    latest.current = cells;
  });
  const choosing = cells !== null;

  useEffect(() => {
    const stage = marker.current?.parentElement;
    if (!stage || !choosing) return;
    const press = (event: PointerEvent) => {
      if (event.button !== 0 || !(event.target instanceof Element) || !event.target.matches(ON_PICTURE)) return;
      const bounds = stage.getBoundingClientRect();
      const x = (event.clientX - bounds.left) / bounds.width;
      const y = (event.clientY - bounds.top) / bounds.height;
      const index = (latest.current ?? []).findIndex(
        (cell) => x >= cell.x && x < cell.x + cell.width && y >= cell.y && y < cell.y + cell.height,
      );
      if (index >= 0) store.choosePane(index + 1);
    };
    // Seen before the layers handle the press, so choosing a pane leaves selecting and dragging as they are.
    stage.addEventListener("pointerdown", press, true);
    return () => stage.removeEventListener("pointerdown", press, true);
  }, [choosing, store]);

  const chosen = cells && chosenPane !== null ? cells[chosenPane - 1] : undefined;
  return (
    <span ref={marker} data-slot="pane-chooser" aria-hidden className="contents">
      {chosen && (
        <span
          data-pane={chosenPane}
          className="pointer-events-none absolute z-30 border-2"
          style={{
            left: `${chosen.x * 100}%`,
            top: `${chosen.y * 100}%`,
            width: `${chosen.width * 100}%`,
            height: `${chosen.height * 100}%`,
            borderColor: BOX_COLOURS[chosenPane! - 1],
          }}
        >
          <span
            className="absolute top-1 left-1 px-1 text-xs font-bold text-black"
            style={{ backgroundColor: BOX_COLOURS[chosenPane! - 1] }}
          >
            {chosenPane}
          </span>
        </span>
      )}
    </span>
  );
}
