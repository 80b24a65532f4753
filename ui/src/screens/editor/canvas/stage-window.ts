// The part of the recording the stage shows at a moment, and where that puts
// the recording's picture on a stage of a given size.
import { clampPunch, clampZoom } from "../model/change";
import type { ManualFraming } from "../model/document";
import { engineWindowAt, type FrameFraming, type RecordingFacts, shapeWindow } from "../model/framing";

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
function placed(centre: { x: number; y: number }, width: number, height: number): StageWindow {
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

/** The recording's picture laid so that the window fills a stage of width × height px. */
export function pictureBox(window: StageWindow, width: number, height: number) {
  const pictureWidth = width / window.width;
  const pictureHeight = height / window.height;
  return { left: -window.x * pictureWidth, top: -window.y * pictureHeight, width: pictureWidth, height: pictureHeight };
}

/** The largest box of the clip's shape that fits in the room given, in px. */
export function stageSize(aspect: number, room: { width: number; height: number }) {
  const width = Math.min(room.width, room.height * aspect);
  return { width: Math.max(0, Math.floor(width)), height: Math.max(0, Math.floor(width / aspect)) };
}
