// Framing by hand on the stage: a drag moves the window over the recording, and each drag keeps the framing at the
// playhead as one position.
import { type PointerEvent, type ReactNode, useRef } from "react";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { BOX_LAYOUTS, framingCentredAt, handWindowRefusal, type Moment, momentOf, windowAt } from "../../model/playhead-framing";
import { usePlayback } from "../../kit/use-playback";
import { PaneOutlines, useBoxesPlaced } from "../panes/BoxEditor";
import { panesAt } from "../../model/panes-at";

interface Drag {
  pointer: number;
  from: { x: number; y: number };
  centre: { x: number; y: number };
  /** Share of the recording per stage pixel. */
  scale: { x: number; y: number };
  moment: Moment;
  run: string;
}

const HINT = "Drag to move the picture. Each drag keeps the framing at the playhead. Esc when done.";
const FOLLOWING_HINT = "Dragging stops following the subject and frames the clip by hand from here. Esc when done.";

/** Why a clip of panes has no box to place at the playhead, or null. */
function boxesRefusal(moment: Moment): string | null {
  const { frame } = moment.view;
  if (frame.manual || !BOX_LAYOUTS.includes(frame.layout)) return null;
  const panes = panesAt(moment);
  return panes?.kind === "refused" ? panes.reason : null;
}

const OUTLINE = "absolute inset-0 z-20 touch-none outline-2 -outline-offset-4 outline-white outline-dashed";

function Outline({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div data-slot="hand-framing" aria-label={label} role="region" className={`${OUTLINE} pointer-events-none`}>
      {children}
    </div>
  );
}

/** Drawn over a stage of `width` × `height` px while framing by hand is on. */
export function HandFraming({ width, height }: { width: number; height: number }) {
  const { store, playback } = useEditor();
  const { view, reframing } = useSnapshot();
  const { playhead: playheadMs } = usePlayback();
  const drag = useRef<Drag | null>(null);
  const drags = useRef(0);
  const placed = useBoxesPlaced();
  if (!reframing) return null;

  const moment = momentOf(view, playheadMs);
  if (placed)
    return (
      <Outline label="Boxes of the panes">
        <PaneOutlines panes={placed.panes} />
      </Outline>
    );
  const refused = boxesRefusal(moment) ?? handWindowRefusal(moment);

  const start = (event: PointerEvent<HTMLDivElement>) => {
    if (refused || event.button !== 0 || width <= 0 || height <= 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    playback.pause();
    const window = windowAt(moment);
    drags.current += 1;
    drag.current = {
      pointer: event.pointerId,
      from: { x: event.clientX, y: event.clientY },
      centre: { x: window.x + window.width / 2, y: window.y + window.height / 2 },
      scale: { x: window.width / width, y: window.height / height },
      moment,
      run: `framing-drag-${drags.current}`,
    };
  };

  const move = (event: PointerEvent<HTMLDivElement>) => {
    const now = drag.current;
    if (!now || now.pointer !== event.pointerId) return;
    // The picture follows the pointer, so the window over it moves the other way.
    const centre = {
      x: now.centre.x - (event.clientX - now.from.x) * now.scale.x,
      y: now.centre.y - (event.clientY - now.from.y) * now.scale.y,
    };
    store.run({ kind: "framing", framing: framingCentredAt(now.moment, centre), describing: "framing by hand" }, now.run);
  };

  const end = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointer === event.pointerId) drag.current = null;
  };

  return (
    <div
      data-slot="hand-framing"
      data-editor-surface="canvas"
      aria-label="Framing by hand"
      role="region"
      className={OUTLINE}
      style={{ cursor: refused ? "not-allowed" : "move" }}
      onPointerDown={start}
      onPointerMove={move}
      onPointerUp={end}
      onPointerCancel={end}
    >
      <p className="absolute inset-x-3 top-3 rounded-md bg-black/70 px-2 py-1 text-center text-xs text-white">
        {refused ?? (view.follow ? FOLLOWING_HINT : HINT)}
      </p>
    </div>
  );
}
