// The part of the recording the stage shows at a moment, and where that puts
// the recording's picture on a stage of a given size.
import { clampPunch, clampZoom } from "./change";
import type { ManualFraming } from "./document-frame";
import { engineWindowAt, type FrameFraming, type RecordingFacts, shapeWindow } from "./framing";

/** In fractions of the recording: the window's top-left corner and size. */
export interface StageWindow {
  x: number;
  y: number;
  width: number;
  height: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** The hand positions' centre and punch at a recording time, gliding between positions. */
function handCentreAt(manual: ManualFraming, sourceMs: number) {
  const keys = [...manual.keyframes].sort((a, b) => a.sourceMs - b.sourceMs);
  const after = keys.findIndex((key) => key.sourceMs > sourceMs);
  const before = keys[(after === -1 ? keys.length : after) - 1];
  const next = after === -1 ? undefined : keys[after];
  if (!before) return next ?? { x: 0.5, y: 0.5, punch: 1 };
  if (!next) return before;
  const share = (sourceMs - before.sourceMs) / (next.sourceMs - before.sourceMs);
  return { x: before.x + (next.x - before.x) * share, y: before.y + (next.y - before.y) * share, punch: before.punch };
}

/** A window of this size around the centre, pushed back inside the recording. */
export function placed(centre: { x: number; y: number }, width: number, height: number): StageWindow {
  return {
    x: clamp(centre.x - width / 2, 0, 1 - width),
    y: clamp(centre.y - height / 2, 0, 1 - height),
    width,
    height,
  };
}

/**
 * The window at a recording time: the hand framing when there is one, else the engine's crop, else the largest
 * window of the clip's shape in the middle.
 */
export function stageWindowAt(frame: FrameFraming, recording: RecordingFacts, sourceMs: number): StageWindow {
  const shape = shapeWindow(frame.aspectRatio, recording);
  if (frame.manual) {
    const zoom = clampZoom(frame.manual.zoom);
    const { x, y, punch } = handCentreAt(frame.manual, sourceMs);
    const scale = zoom * clampPunch(punch, zoom);
    return placed({ x, y }, shape.width / scale, shape.height / scale);
  }
  const engine = engineWindowAt(frame, sourceMs - recording.spanStartMs);
  if (engine && frame.cropWidth > 0 && frame.cropHeight > 0) {
    const punch = Math.max(1, engine.punch);
    return placed(engine, frame.cropWidth / punch, frame.cropHeight / punch);
  }
  return placed({ x: 0.5, y: 0.5 }, shape.width, shape.height);
}

/** The largest box of the clip's shape that fits in the room given, in px. */
export function stageSize(aspect: number, room: { width: number; height: number }) {
  const width = Math.min(room.width, room.height * aspect);
  return { width: Math.max(0, Math.floor(width)), height: Math.max(0, Math.floor(width / aspect)) };
}

export interface Size {
  width: number;
  height: number;
}

/** The stage fitted into the room, or the frame's own pixels at 1 or 2 device pixels each. */
export function canvasSize(zoom: 1 | 2 | "fit", frame: Size, aspect: number, room: Size, devicePixels: number): Size {
  if (zoom === "fit" || !(frame.width > 0 && frame.height > 0)) return stageSize(aspect, room);
  return { width: Math.round((frame.width * zoom) / devicePixels), height: Math.round((frame.height * zoom) / devicePixels) };
}

/** A picture of this size drawn whole and centred in a box of width × height px. */
export function containedBox(picture: Size, width: number, height: number) {
  const scale = Math.min(width / picture.width, height / picture.height);
  return centredAt(picture, scale, width, height, 0.5, 0.5);
}

/** A picture covering a box of width × height px around its point (x, y), as far as its edges allow. */
export function coveringBox(picture: Size, width: number, height: number, x = 0.5, y = 0.5) {
  const scale = Math.max(width / picture.width, height / picture.height);
  return centredAt(picture, scale, width, height, x, y);
}

function centredAt(picture: Size, scale: number, width: number, height: number, x: number, y: number) {
  const drawn = { width: picture.width * scale, height: picture.height * scale };
  const place = (size: number, room: number, at: number) =>
    size <= room ? (room - size) / 2 : clamp(room / 2 - at * size, room - size, 0);
  return { left: place(drawn.width, width, x), top: place(drawn.height, height, y), ...drawn };
}

/**
 * An overlay's picture laid in its box of width × height px: the largest part of the box's shape, made smaller by
 * the crop's zoom (1 to 4) around the crop's centre and kept inside the picture, fills the box.
 */
export function croppedPictureBox(picture: Size, crop: { x: number; y: number; zoom: number }, width: number, height: number) {
  const shape = width / height;
  const zoom = clamp(crop.zoom, 1, 4);
  const shown = {
    width: Math.min(picture.width, picture.height * shape) / zoom,
    height: Math.min(picture.width / shape, picture.height) / zoom,
  };
  const scale = width / shown.width;
  const left = clamp(crop.x * picture.width - shown.width / 2, 0, picture.width - shown.width);
  const top = clamp(crop.y * picture.height - shown.height / 2, 0, picture.height - shown.height);
  // Without negative zeros.
  return { left: -left * scale + 0, top: -top * scale + 0, width: picture.width * scale, height: picture.height * scale };
}

/**
 * A corner picture laid in its square box of width × height px, as the renderer lays it: the picture's own shape,
 * made smaller by the crop's zoom around the crop's centre, shown whole against the corner's two sides.
 */
export function cornerPictureBox(
  picture: Size,
  crop: { x: number; y: number; zoom: number },
  width: number,
  height: number,
  corner: string | null,
) {
  const zoom = clamp(crop.zoom, 1, 4);
  const shown = { width: picture.width / zoom, height: picture.height / zoom };
  const scale = Math.min(width / shown.width, height / shown.height);
  const left = clamp(crop.x * picture.width - shown.width / 2, 0, picture.width - shown.width);
  const top = clamp(crop.y * picture.height - shown.height / 2, 0, picture.height - shown.height);
  const right = corner === "top_right" || corner === "bottom_right";
  const bottom = corner === "bottom_left" || corner === "bottom_right";
  const across = right ? width - shown.width * scale : 0;
  const down = bottom ? height - shown.height * scale : 0;
  return {
    /** The part of the box the picture shows in: the rest shows the frame under it. */
    window: { left: across, top: down, width: shown.width * scale, height: shown.height * scale },
    /** The whole picture, placed from the window's corner (without negative zeros). */
    picture: { left: -left * scale + 0, top: -top * scale + 0, width: picture.width * scale, height: picture.height * scale },
  };
}

const fourDecimals = (value: number) => Math.round(value * 10_000) / 10_000 + 0;

/** The crop after the picture is dragged by (dx, dy) px in a box of width × height px: its window moves the other way. */
export function draggedCrop(
  crop: { x: number; y: number; zoom: number },
  picture: Size,
  width: number,
  height: number,
  dx: number,
  dy: number,
) {
  const drawn = croppedPictureBox(picture, crop, width, height);
  // Half the share of the picture the window shows, on each axis: the centre stays that far from the edges.
  const halfX = width / drawn.width / 2;
  const halfY = height / drawn.height / 2;
  return {
    zoom: crop.zoom,
    x: fourDecimals(clamp(crop.x - dx / drawn.width, halfX, 1 - halfX)),
    y: fourDecimals(clamp(crop.y - dy / drawn.height, halfY, 1 - halfY)),
  };
}

/** The crop's zoom after a wheel turn of `delta`, within 1 to 4. */
export const wheelZoom = (zoom: number, delta: number) => Math.round(clamp(zoom * Math.exp(-delta / 500), 1, 4) * 100) / 100;
