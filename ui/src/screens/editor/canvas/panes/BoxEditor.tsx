// Placing the boxes of a layout with panes while framing by hand: the whole recording beside the frame with each
// pane's box on it, numbered and coloured; a box moves by dragging and resizes by its corners, and each drag sends
// one edit when released. Escape during a drag puts the box back.
import { X } from "lucide-react";
import { type PointerEvent, useEffect, useMemo, useRef, useState } from "react";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Area } from "../../model/document";
import { clamp } from "../../model/timecode";
import { momentOf, playheadSourceMs } from "../../model/playhead-framing";
import { usePlayback } from "../../kit/use-playback";
import { BOX_COLOURS, type Box, CORNERS, boxArea, boxCentredAt, boxResized, type Point } from "../../model/box-geometry";
import {
  type BoxedPanes,
  boxesOf,
  clipsWithFraming,
  type FilledPane,
  framingWith,
  panesAt,
  placesBoxes,
  shapeOf,
} from "../../model/panes-at";
import { fittedPicture, RecordingPicture } from "./RecordingPicture";

const BOXES_HINT = "Drag a box to move it, or a corner to resize it. Esc when done.";
const FILL_HINT = "Drag the box to choose what Fill keeps in view. Esc when done.";
/** Room the hint and the buttons take above the picture, in px. */
const CONTROLS_HEIGHT = 76;

interface Gesture {
  pointer: number;
  index: number;
  kind: "move" | "resize";
  /** The pointer's offset from the box's centre, for a move; the corner that stays, for a resize. */
  anchor: Point;
  /** Where the box is now. */
  box: Box;
}

/** The panes whose boxes are placed on the stage now, with the playhead's moment; null when none are. */
export function useBoxesPlaced() {
  const { view, reframing } = useSnapshot();
  const { playhead } = usePlayback();
  return useMemo(() => {
    if (!reframing) return null;
    const moment = momentOf(view, playhead);
    const panes = panesAt(moment);
    return placesBoxes(panes) ? { moment, panes } : null;
  }, [view, reframing, playhead]);
}

const percentOf = (area: Area) => ({
  left: `${area.x * 100}%`,
  top: `${area.y * 100}%`,
  width: `${area.width * 100}%`,
  height: `${area.height * 100}%`,
});

/** Drawn beside the stage in a room of width × height px. */
export function BoxEditor({ width, height }: { width: number; height: number }) {
  const { store, playback } = useEditor();
  const { view } = useSnapshot();
  const placed = useBoxesPlaced();
  const picture = useRef<HTMLDivElement>(null);
  const gesture = useRef<Gesture | null>(null);
  const [draft, setDraft] = useState<{ index: number; box: Box } | null>(null);

  useEffect(() => {
    if (!draft) return;
    const cancel = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // Escape here ends only the drag, not framing by hand.
      event.stopPropagation();
      event.preventDefault();
      gesture.current = null;
      setDraft(null);
    };
    window.addEventListener("keydown", cancel, true);
    return () => window.removeEventListener("keydown", cancel, true);
  }, [draft]);

  if (!placed) return null;
  const { moment, panes } = placed;
  const recording = view.source;
  const size = fittedPicture(recording, { width, height: height - CONTROLS_HEIGHT });
  const boxes = boxesOf(panes);
  const shown = boxes.map((box, index) => (draft?.index === index ? draft.box : box));
  const fill = panes.kind === "fill";

  const pointOf = (event: { clientX: number; clientY: number }): Point => {
    const bounds = picture.current!.getBoundingClientRect();
    return {
      x: clamp((event.clientX - bounds.left) / size.width, 0, 1),
      y: clamp((event.clientY - bounds.top) / size.height, 0, 1),
    };
  };

  const begin = (event: PointerEvent, index: number, kind: Gesture["kind"], anchor: Point) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    picture.current?.setPointerCapture(event.pointerId);
    playback.pause();
    gesture.current = { pointer: event.pointerId, index, kind, anchor, box: boxes[index] };
    setDraft({ index, box: boxes[index] });
  };

  const move = (event: PointerEvent) => {
    const now = gesture.current;
    if (!now || now.pointer !== event.pointerId) return;
    const at = pointOf(event);
    const shape = shapeOf(panes, now.index);
    const start = boxes[now.index];
    const box =
      now.kind === "move"
        ? boxCentredAt(start, shape, recording, { x: at.x - now.anchor.x, y: at.y - now.anchor.y })
        : boxResized(start, shape, recording, now.anchor, at);
    now.box = box;
    setDraft({ index: now.index, box });
  };

  const release = (event: PointerEvent) => {
    const now = gesture.current;
    if (!now || now.pointer !== event.pointerId) return;
    gesture.current = null;
    setDraft(null);
    const before = boxes[now.index];
    if (now.box.x === before.x && now.box.y === before.y && now.box.zoom === before.zoom) return;
    const describing = fill ? "moving what Fill keeps in view" : now.kind === "move" ? "moving a box" : "resizing a box";
    const placedBoxes = boxes.map((box, index) => (index === now.index ? now.box : box));
    store.run({ kind: "sequence", clips: clipsWithFraming(view, panes.cutId, framingWith(panes, placedBoxes)), describing });
  };

  return (
    <section
      aria-label="Boxes on the recording"
      data-editor-surface="canvas"
      className="m-auto flex shrink-0 flex-col gap-2"
      style={{ width: size.width }}
    >
      <p className="rounded-md bg-black/70 px-2 py-1 text-center text-xs text-white">{fill ? FILL_HINT : BOXES_HINT}</p>
      {!fill && (
        <div className="flex justify-end">
          <CommandButton command="framing.box.add" variant="secondary" size="sm" />
        </div>
      )}
      <RecordingPicture
        label="The recording at the playhead"
        sourceMs={playheadSourceMs(moment)}
        width={size.width}
        height={size.height}
        onPointerMove={move}
        onPointerUp={release}
        onPointerCancel={release}
      >
        <div ref={picture} className="absolute inset-0">
          {shown.map((box, index) => {
            const area = boxArea(box, shapeOf(panes, index), recording);
            const number = index + 1;
            const colour = BOX_COLOURS[index];
            return (
              <div
                key={index}
                role="group"
                aria-label={fill ? "What Fill keeps in view" : `Box ${number}`}
                className="absolute cursor-move border-2"
                style={{ ...percentOf(area), borderColor: colour, boxShadow: "0 0 0 9999px rgb(0 0 0 / 0.15)" }}
                onPointerDown={(event) => {
                  const at = pointOf(event);
                  begin(event, index, "move", { x: at.x - (area.x + area.width / 2), y: at.y - (area.y + area.height / 2) });
                }}
              >
                {!fill && (
                  <>
                    <span className="absolute top-0 left-0 px-1 text-xs font-bold text-black" style={{ backgroundColor: colour }}>
                      {number}
                    </span>
                    <CommandButton
                      command={`framing.box.remove.${number}`}
                      variant="secondary"
                      size="icon"
                      className="absolute top-0.5 right-0.5 size-5"
                      onPointerDown={(event) => event.stopPropagation()}
                    >
                      <X aria-hidden className="size-3" />
                    </CommandButton>
                    {CORNERS.map(([corner, cx, cy]) => (
                      <div
                        key={corner}
                        role="presentation"
                        aria-label={`Resize box ${number} from the ${corner} corner`}
                        className="absolute size-3 -translate-1/2 cursor-nwse-resize rounded-sm border bg-background"
                        style={{ left: `${cx * 100}%`, top: `${cy * 100}%`, borderColor: colour }}
                        onPointerDown={(event) =>
                          begin(event, index, "resize", {
                            x: area.x + (1 - cx) * area.width,
                            y: area.y + (1 - cy) * area.height,
                          })
                        }
                      />
                    ))}
                  </>
                )}
              </div>
            );
          })}
        </div>
      </RecordingPicture>
    </section>
  );
}

/** Over the frame while boxes are placed: each pane outlined in its box's colour and numbered. */
export function PaneOutlines({ panes }: { panes: BoxedPanes | FilledPane }) {
  const cells = panes.kind === "fill" ? [{ x: 0, y: 0, width: 1, height: 1 }] : panes.cells;
  return (
    <>
      {cells.map((cell, index) => (
        <div
          key={index}
          aria-hidden
          className="pointer-events-none absolute border-2 border-dashed"
          style={{ ...percentOf(cell), borderColor: BOX_COLOURS[index] }}
        >
          {panes.kind === "boxes" && (
            <span
              className="absolute top-1 left-1 px-1 text-xs font-bold text-black"
              style={{ backgroundColor: BOX_COLOURS[index] }}
            >
              {index + 1}
            </span>
          )}
        </div>
      ))}
    </>
  );
}
