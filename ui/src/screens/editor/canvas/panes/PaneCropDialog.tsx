// Cropping one pane: the recording with the pane's box, moved with the arrow keys or by dragging, a choice of its
// shape, and the frame as it will look with it. Applying sends one edit.
import { type KeyboardEvent, type PointerEvent, useEffect, useRef, useState } from "react";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Area } from "../../model/document";
import { clamp } from "../../model/timecode";
import { type Moment, momentOf, playheadSourceMs } from "../../model/playhead-framing";
import { usePlayhead } from "../../kit/use-playback";
import {
  BOX_COLOURS,
  type Box,
  boxArea,
  boxCentredAt,
  boxWithShape,
  type Point,
  ratioText,
  type Size,
} from "../../model/box-geometry";
import {
  type BoxedPanes,
  boxesOf,
  clipsWithFraming,
  type FilledPane,
  frameSize,
  framingWith,
  panesAt,
  shapeOf,
} from "../../model/panes-at";
import { fittedPicture, RecordingPicture } from "./RecordingPicture";

const STEP = 0.01;
const LONG_STEP = 0.05;
const ARROWS: Readonly<Record<string, Point>> = {
  ArrowLeft: { x: -1, y: 0 },
  ArrowRight: { x: 1, y: 0 },
  ArrowUp: { x: 0, y: -1 },
  ArrowDown: { x: 0, y: 1 },
};
/** Shapes offered beside the pane's own, width ÷ height. */
const COMMON_SHAPES = [9 / 16, 3 / 4, 4 / 5, 1, 4 / 3, 16 / 9];
const PICTURE_ROOM = { width: 560, height: 315 };
const PREVIEW_HEIGHT = 300;

interface Draft {
  box: Box;
  shape: number;
}

/** The pane's box and its shape as the dialog opens: what Reset goes back to. */
function opening(panes: BoxedPanes | FilledPane, index: number): Draft {
  return { box: boxesOf(panes)[index], shape: shapeOf(panes, index) };
}

/** The part of `area` of the shape `shape`, around its centre. */
function coveringPart(area: Area, shape: number, recording: Size): Area {
  const areaShape = (area.width * recording.width) / (area.height * recording.height);
  const width = shape < areaShape ? (area.width * shape) / areaShape : area.width;
  const height = shape < areaShape ? area.height : (area.height * areaShape) / shape;
  return { x: area.x + (area.width - width) / 2, y: area.y + (area.height - height) / 2, width, height };
}

/** Each pane's picture drawn into its place in the frame. */
function drawFrame(
  canvas: HTMLCanvasElement,
  video: HTMLVideoElement,
  panes: BoxedPanes | FilledPane,
  index: number,
  draft: Draft,
  recording: Size,
) {
  if (video.readyState < 2) return;
  const context = canvas.getContext("2d");
  if (!context) return;
  const { width, height } = canvas;
  context.fillStyle = "black";
  context.fillRect(0, 0, width, height);
  const cells = panes.kind === "fill" ? [{ x: 0, y: 0, width: 1, height: 1 }] : panes.cells;
  cells.forEach((cell, each) => {
    const { box, shape } = each === index ? draft : opening(panes, each);
    const area = coveringPart(boxArea(box, shape, recording), (cell.width * width) / (cell.height * height), recording);
    const [sw, sh] = [video.videoWidth, video.videoHeight];
    context.drawImage(
      video,
      area.x * sw,
      area.y * sh,
      area.width * sw,
      area.height * sh,
      cell.x * width,
      cell.y * height,
      cell.width * width,
      cell.height * height,
    );
  });
}

function CropBody({
  moment,
  panes,
  number,
  onDone,
}: {
  moment: Moment;
  panes: BoxedPanes | FilledPane;
  number: number;
  onDone: () => void;
}) {
  const { store } = useEditor();
  const index = number - 1;
  const { view } = moment;
  const recording = view.source;
  const [draft, setDraft] = useState(() => opening(panes, index));
  const video = useRef<HTMLVideoElement | null>(null);
  const preview = useRef<HTMLCanvasElement>(null);
  const drag = useRef<{ pointer: number; grab: Point } | null>(null);
  const picture = fittedPicture(recording, PICTURE_ROOM);
  const frame = frameSize(view);
  const previewSize = { width: Math.round((PREVIEW_HEIGHT * frame.width) / frame.height), height: PREVIEW_HEIGHT };
  const area = boxArea(draft.box, draft.shape, recording);
  const own = opening(panes, index).shape;
  const shapes = [own, ...COMMON_SHAPES.filter((shape) => ratioText(shape) !== ratioText(own))];

  useEffect(() => {
    const [element, canvas] = [video.current, preview.current];
    if (!element || !canvas) return;
    const draw = () => drawFrame(canvas, element, panes, index, draft, recording);
    draw();
    element.addEventListener("seeked", draw);
    element.addEventListener("loadeddata", draw);
    return () => {
      element.removeEventListener("seeked", draw);
      element.removeEventListener("loadeddata", draw);
    };
  }, [panes, index, draft, recording]);

  const moveTo = (centre: Point) => setDraft({ ...draft, box: boxCentredAt(draft.box, draft.shape, recording, centre) });

  const nudge = (event: KeyboardEvent) => {
    const arrow = ARROWS[event.key];
    if (!arrow) return;
    event.preventDefault();
    event.stopPropagation();
    const step = event.shiftKey ? LONG_STEP : STEP;
    moveTo({ x: draft.box.x + arrow.x * step, y: draft.box.y + arrow.y * step });
  };

  const pointOf = (event: { clientX: number; clientY: number; currentTarget: Element }): Point => {
    const bounds = event.currentTarget.getBoundingClientRect();
    return {
      x: clamp((event.clientX - bounds.left) / picture.width, 0, 1),
      y: clamp((event.clientY - bounds.top) / picture.height, 0, 1),
    };
  };
  const press = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const at = pointOf(event);
    const centre = { x: area.x + area.width / 2, y: area.y + area.height / 2 };
    drag.current = { pointer: event.pointerId, grab: { x: at.x - centre.x, y: at.y - centre.y } };
  };
  const move = (event: PointerEvent<HTMLDivElement>) => {
    const now = drag.current;
    if (!now || now.pointer !== event.pointerId) return;
    const at = pointOf(event);
    moveTo({ x: at.x - now.grab.x, y: at.y - now.grab.y });
  };

  const apply = () => {
    const boxes = boxesOf(panes).map((box, each) => (each === index ? draft.box : box));
    store.run({
      kind: "sequence",
      clips: clipsWithFraming(view, panes.cutId, framingWith(panes, boxes)),
      describing: "cropping a pane",
    });
    onDone();
  };

  return (
    <>
      <div className="flex flex-wrap items-start gap-4">
        <div className="flex flex-col gap-2">
          <RecordingPicture
            ref={video}
            label="The recording with the pane's box"
            sourceMs={playheadSourceMs(moment)}
            width={picture.width}
            height={picture.height}
            tabIndex={0}
            className="focus-visible:ring-2 focus-visible:ring-ring"
            onKeyDown={nudge}
            onPointerDown={press}
            onPointerMove={move}
            onPointerUp={() => (drag.current = null)}
            onPointerCancel={() => (drag.current = null)}
          >
            <div
              role="presentation"
              aria-label={`Box ${number}`}
              className="absolute cursor-move border-2"
              style={{
                left: `${area.x * 100}%`,
                top: `${area.y * 100}%`,
                width: `${area.width * 100}%`,
                height: `${area.height * 100}%`,
                borderColor: BOX_COLOURS[index],
                boxShadow: "0 0 0 9999px rgb(0 0 0 / 0.45)",
              }}
            />
          </RecordingPicture>
          {panes.kind === "boxes" && (
            <label className="flex items-center gap-2 text-sm">
              Shape
              <select
                className="h-8 rounded-md border bg-background px-2"
                value={shapes.findIndex((shape) => ratioText(shape) === ratioText(draft.shape))}
                onChange={(event) => {
                  const shape = shapes[Number(event.target.value)];
                  setDraft({ shape, box: boxWithShape(draft.box, shape, recording) });
                }}
              >
                {shapes.map((shape, each) => (
                  <option key={each} value={each}>
                    {ratioText(shape)}
                  </option>
                ))}
              </select>
            </label>
          )}
        </div>
        <figure className="flex flex-col gap-1">
          <canvas ref={preview} {...previewSize} className="rounded bg-black" />
          <figcaption className="text-xs text-muted-foreground">The frame as it will look, with this pane</figcaption>
        </figure>
      </div>
      <DialogFooter>
        <Button variant="ghost" onClick={onDone}>
          Cancel
        </Button>
        <Button variant="outline" onClick={() => setDraft(opening(panes, index))}>
          Reset
        </Button>
        <Button onClick={apply}>Apply</Button>
      </DialogFooter>
    </>
  );
}

/** Open while the store names a pane to crop. */
export function PaneCropDialog() {
  const { store } = useEditor();
  const { view, croppingPane } = useSnapshot();
  const playheadMs = usePlayhead();
  if (croppingPane === null) return null;
  const moment = momentOf(view, playheadMs);
  const panes = panesAt(moment);
  const close = () => store.cropPane(null);
  const placeable = panes && panes.kind !== "refused" && croppingPane <= boxesOf(panes).length ? panes : null;
  const title = panes?.kind === "fill" ? "Choose what Fill keeps in view" : `Crop pane ${croppingPane}`;
  return (
    <Dialog open onOpenChange={(open) => open || close()}>
      <DialogContent className="sm:max-w-4xl" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        {placeable ? (
          <CropBody moment={moment} panes={placeable} number={croppingPane} onDone={close} />
        ) : (
          <ErrorText>{panes?.kind === "refused" ? panes.reason : `There is no pane ${croppingPane} at the playhead.`}</ErrorText>
        )}
      </DialogContent>
    </Dialog>
  );
}
