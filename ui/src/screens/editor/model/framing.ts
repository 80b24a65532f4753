// Geometry of framing the recording by hand: the window of the clip's shape, the zoom it stands for, and the
// positions that hold the window's centre at moments of the recording.
import { clampPunch, clampZoom } from "./change";
import type { SourceInfo } from "./document";
import type { CropKeyframe, FrameSection, ManualFraming, ManualKeyframe } from "./document-frame";

/** What the framing geometry reads of the document's frame. */
export type FrameFraming = Pick<FrameSection, "aspectRatio" | "layout" | "manual" | "keyframes" | "cropWidth" | "cropHeight">;

/** What it reads of the recording; a width or height of 0 is a size not measured yet. */
export type RecordingFacts = Pick<SourceInfo, "width" | "height" | "frameRate" | "spanStartMs">;

export const MAX_HAND_POSITIONS = 200;
const DEFAULT_SHAPE = 9 / 16;
const DEFAULT_RECORDING_SHAPE = 16 / 9;
const DEFAULT_FRAME_RATE = 30;

/** Width ÷ height of a shape text such as "9:16"; null when it does not give two positive numbers. */
export function shapeRatio(aspectRatio: string): number | null {
  const parts = aspectRatio.split(":");
  if (parts.length !== 2) return null;
  const [width, height] = parts.map((part) => (part.trim() === "" ? NaN : Number(part)));
  return width > 0 && height > 0 && Number.isFinite(width / height) ? width / height : null;
}

/** The largest window of the clip's shape inside the recording, in fractions of the recording. */
export function shapeWindow(aspectRatio: string, recording: Pick<RecordingFacts, "width" | "height">) {
  const shape = shapeRatio(aspectRatio) ?? DEFAULT_SHAPE;
  const measured = recording.width > 0 && recording.height > 0;
  const recordingShape = measured ? recording.width / recording.height : DEFAULT_RECORDING_SHAPE;
  return shape < recordingShape ? { width: shape / recordingShape, height: 1 } : { width: 1, height: recordingShape / shape };
}

export function currentZoom(frame: FrameFraming, recording: Pick<RecordingFacts, "width" | "height">): number {
  if (frame.manual) return clampZoom(frame.manual.zoom);
  if (frame.keyframes.length === 0) return 1;
  return clampZoom(shapeWindow(frame.aspectRatio, recording).height / frame.cropHeight);
}

/** The hand framing at another zoom, its punches held to what that zoom allows. */
export function withZoom(frame: Pick<FrameFraming, "manual" | "layout">, zoom: number): ManualFraming {
  const z = clampZoom(zoom);
  return {
    zoom: z,
    keyframes: (frame.manual?.keyframes ?? []).map((position) => ({ ...position, punch: clampPunch(position.punch, z) })),
    automatic: frame.manual?.automatic ?? frame.layout,
  };
}

export function withPunch(framing: ManualFraming, sourceMs: number, punch: number): ManualFraming {
  return {
    ...framing,
    keyframes: framing.keyframes.map((position) =>
      position.sourceMs === sourceMs ? { ...position, punch: clampPunch(punch, framing.zoom) } : position,
    ),
  };
}

export function withoutPosition(framing: ManualFraming, sourceMs: number): ManualFraming {
  return { ...framing, keyframes: framing.keyframes.filter((position) => position.sourceMs !== sourceMs) };
}

/** The centre and punch of the engine's crop window at a time in the span, gliding between keyframes; null without any. */
export function engineWindowAt(
  frame: Pick<FrameFraming, "keyframes" | "cropWidth" | "cropHeight">,
  spanMs: number,
): { x: number; y: number; punch: number } | null {
  const keys = [...frame.keyframes].sort((a, b) => a.timeMs - b.timeMs);
  if (keys.length === 0) return null;
  const centre = (key: CropKeyframe) => ({ x: key.x + frame.cropWidth / 2, y: key.y + frame.cropHeight / 2 });
  const after = keys.findIndex((key) => key.timeMs > spanMs);
  if (after === 0) return { ...centre(keys[0]), punch: keys[0].punch };
  const before = keys[(after === -1 ? keys.length : after) - 1];
  if (after === -1) return { ...centre(before), punch: before.punch };
  const next = keys[after];
  const share = (spanMs - before.timeMs) / (next.timeMs - before.timeMs);
  const [a, b] = [centre(before), centre(next)];
  return { x: a.x + (b.x - a.x) * share, y: a.y + (b.y - a.y) * share, punch: before.punch };
}

/**
 * Keep the framing at the playhead: a position at the playhead's recording time, centred where the engine's window
 * is, replacing a position at the same moment (within half a frame on the clip's timeline). `clipTimeOf` maps a
 * recording time to clip time, null where that moment has been cut out.
 */
export function addPositionAt(
  frame: FrameFraming,
  recording: RecordingFacts,
  playheadSourceMs: number,
  clipTimeOf: (sourceMs: number) => number | null,
): ManualFraming {
  const start: ManualFraming = frame.manual ?? { zoom: currentZoom(frame, recording), keyframes: [], automatic: frame.layout };
  const sourceMs = Math.round(playheadSourceMs);
  const tolerance = 500 / (recording.frameRate && recording.frameRate > 0 ? recording.frameRate : DEFAULT_FRAME_RATE);
  const clipTime = clipTimeOf(sourceMs);
  const sameMoment = (position: ManualKeyframe) => {
    if (position.sourceMs === sourceMs) return true;
    const other = clipTimeOf(position.sourceMs);
    if (clipTime === null || other === null) return Math.abs(position.sourceMs - sourceMs) <= tolerance;
    return Math.abs(other - clipTime) <= tolerance;
  };
  const existing = start.keyframes.find(sameMoment);
  const engine = engineWindowAt(frame, sourceMs - recording.spanStartMs);
  const position: ManualKeyframe = {
    sourceMs,
    x: engine?.x ?? 0.5,
    y: engine?.y ?? 0.5,
    punch: clampPunch(existing?.punch ?? engine?.punch ?? 1, start.zoom),
  };
  const keyframes = [...start.keyframes.filter((p) => !sameMoment(p)), position]
    .sort((a, b) => a.sourceMs - b.sourceMs)
    .slice(-MAX_HAND_POSITIONS);
  return { ...start, keyframes };
}
