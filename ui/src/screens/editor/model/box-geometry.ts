// The boxes of a layout with panes: each box is the part of the recording one pane shows, held by its centre, its
// zoom (1 = the widest window of its shape) and its shape (width ÷ height of that part).
import { roundTo } from "./change";
import type { Area } from "./document";
import type { CropPoint } from "./document-frame";
import { clamp } from "./timecode";
import { aboveVideoBelow, layoutCells } from "./cells";

export type Box = CropPoint;
export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}

/** A box's corners by name, with where each stands across and down it. */
export const CORNERS = [
  ["top left", 0, 0],
  ["top right", 1, 0],
  ["bottom left", 0, 1],
  ["bottom right", 1, 1],
] as const;

export const MAX_BOXES = 4;
export const SHAPE_BOUNDS = { min: 0.2, max: 5 } as const;
export const ZOOM_BOUNDS = { min: 1, max: 4 } as const;
/** Box 1 to 4, drawn in these colours on the recording and on the frame. */
export const BOX_COLOURS = ["#38bdf8", "#f472b6", "#facc15", "#4ade80"] as const;

const DEFAULT_RECORDING_SHAPE = 16 / 9;
const RATIO_TOLERANCE = 0.001;
const LARGEST_DENOMINATOR = 64;

export const clampShape = (shape: number) => clamp(shape, SHAPE_BOUNDS.min, SHAPE_BOUNDS.max);
const clampBoxZoom = (zoom: number) => clamp(roundTo(zoom, 0.01), ZOOM_BOUNDS.min, ZOOM_BOUNDS.max);
const fourDecimals = (value: number) => roundTo(value, 1e-4) + 0;

const recordingShape = (recording: Size) =>
  recording.width > 0 && recording.height > 0 ? recording.width / recording.height : DEFAULT_RECORDING_SHAPE;

/** The widest window of `shape` inside the recording, in fractions of the recording. */
export function widestWindow(shape: number, recording: Size): Size {
  const picture = recordingShape(recording);
  const kept = clampShape(shape);
  return kept < picture ? { width: kept / picture, height: 1 } : { width: 1, height: picture / kept };
}

/** The part of the recording a box shows, kept inside the recording. */
export function boxArea(box: Box, shape: number, recording: Size): Area {
  const widest = widestWindow(shape, recording);
  const zoom = clampBoxZoom(box.zoom);
  const width = widest.width / zoom;
  const height = widest.height / zoom;
  return {
    x: clamp(box.x - width / 2, 0, 1 - width),
    y: clamp(box.y - height / 2, 0, 1 - height),
    width,
    height,
  };
}

/** The box moved so that its centre is as near `centre` as the recording's edges let it be. */
export function boxCentredAt(box: Box, shape: number, recording: Size, centre: Point): Box {
  const area = boxArea({ ...box, x: centre.x, y: centre.y }, shape, recording);
  return { ...box, x: fourDecimals(area.x + area.width / 2), y: fourDecimals(area.y + area.height / 2) };
}

/**
 * The box resized by dragging one corner to `pointer` while the opposite corner stays at `fixed`: the shape is
 * kept, the zoom stays within 1..4 and the box inside the recording.
 */
export function boxResized(box: Box, shape: number, recording: Size, fixed: Point, pointer: Point): Box {
  const widest = widestWindow(shape, recording);
  const right = pointer.x >= fixed.x;
  const down = pointer.y >= fixed.y;
  const room = { width: right ? 1 - fixed.x : fixed.x, height: down ? 1 - fixed.y : fixed.y };
  // The larger of the two spans decides the size; the room left by the fixed corner caps it.
  const wanted = Math.max(Math.abs(pointer.x - fixed.x) / widest.width, Math.abs(pointer.y - fixed.y) / widest.height);
  const roomy = Math.min(room.width / widest.width, room.height / widest.height);
  const zoom = clampBoxZoom(1 / Math.max(Math.min(wanted, roomy), 1e-9));
  const size = { width: widest.width / zoom, height: widest.height / zoom };
  const centre = {
    x: fixed.x + ((right ? 1 : -1) * size.width) / 2,
    y: fixed.y + ((down ? 1 : -1) * size.height) / 2,
  };
  return boxCentredAt({ ...box, zoom }, shape, recording, centre);
}

/** The box given another shape, around the same centre and at the same zoom. */
export function boxWithShape(box: Box, shape: number, recording: Size): Box {
  const kept = fourDecimals(clampShape(shape));
  return boxCentredAt({ ...box, shape: kept }, kept, recording, box);
}

/** The box that shows `crop` (fractions of the recording): its centre, its shape in pixels and its zoom. */
export function boxOfCrop(crop: Area, recording: Size): Box {
  const shape = clampShape(crop.height > 0 ? (crop.width / crop.height) * recordingShape(recording) : 1);
  const widest = widestWindow(shape, recording);
  return {
    x: fourDecimals(crop.x + crop.width / 2),
    y: fourDecimals(crop.y + crop.height / 2),
    zoom: clampBoxZoom(crop.height > 0 ? widest.height / crop.height : 1),
    shape: fourDecimals(shape),
  };
}

/** The boxes with the two at these indexes trading places. */
export function swappedBoxes(boxes: readonly Box[], a: number, b: number): Box[] {
  const swapped = [...boxes];
  [swapped[a], swapped[b]] = [boxes[b], boxes[a]];
  return swapped;
}

/** A shape as a ratio of whole numbers, the smallest denominator up to 64 within 0.1 %; else to two decimals. */
export function ratioText(shape: number): string {
  for (let denominator = 1; denominator <= LARGEST_DENOMINATOR; denominator += 1) {
    const numerator = Math.round(shape * denominator);
    if (numerator > 0 && Math.abs(numerator / denominator - shape) <= shape * RATIO_TOLERANCE)
      return `${numerator}:${denominator}`;
  }
  return `${shape.toFixed(2)}:1`;
}

/**
 * Where each pane sits in the frame (fractions of the frame), as the stage lays its cells; action over the frame keeps
 * the whole recording's width below. Over a video below, the one pane keeps the upper half.
 */
export function paneCells(layout: string, count: number, frame: Size, recording: Size, videoBelow = false): Area[] {
  if (count <= 0) return [];
  const strip = layout === "action_over_frame" ? frame.width / recordingShape(recording) / frame.height : 0;
  const cells = videoBelow && count === 1 ? [aboveVideoBelow(frame)] : layoutCells(layout, count, strip, frame);
  return cells.map((cell) => ({
    x: cell.x / frame.width,
    y: cell.y / frame.height,
    width: cell.width / frame.width,
    height: cell.height / frame.height,
  }));
}

/** A pane's own shape: its width ÷ height in the frame's pixels. */
export const cellShape = (cell: Area, frame: Size) => clampShape((cell.width * frame.width) / (cell.height * frame.height));
