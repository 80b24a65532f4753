// Where the choosing dialog draws the recording at a zoom, and where a pointer lands on it.
import type { Area } from "../../model/document";
import { clamp } from "../../model/timecode";
import type { Point } from "../../model/follow-rules";

export const ZOOMS = [
  { value: 1, label: "Whole" },
  { value: 2, label: "2×" },
  { value: 4, label: "4×" },
] as const;

/** In px of the dialog's stage. */
export interface DrawnPicture {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** One side laid about a centre: covering the stage where it is larger, in the middle where it is not. */
function side(room: number, length: number, centre: number) {
  if (length <= room) return (room - length) / 2;
  return clamp(room / 2 - centre * length, room - length, 0);
}

/** The picture fitted into the stage, enlarged by `zoom` about `centre` (fractions of the picture). */
export function drawnPicture(
  stage: { width: number; height: number },
  aspect: number,
  zoom: number,
  centre: Point,
): DrawnPicture {
  const fitted = Math.min(stage.width, stage.height * aspect);
  const width = fitted * zoom;
  const height = (fitted / aspect) * zoom;
  return { left: side(stage.width, width, centre.x), top: side(stage.height, height, centre.y), width, height };
}

/** A point of the stage as fractions of the picture, held inside it. */
export const pointOn = (picture: DrawnPicture, x: number, y: number): Point => ({
  x: clamp((x - picture.left) / picture.width, 0, 1),
  y: clamp((y - picture.top) / picture.height, 0, 1),
});

/** An area of the picture in px of the stage. */
export const placedOn = (picture: DrawnPicture, area: Area) => ({
  left: picture.left + area.x * picture.width,
  top: picture.top + area.y * picture.height,
  width: area.width * picture.width,
  height: area.height * picture.height,
});

export const centreOf = (area: Area): Point => ({ x: area.x + area.width / 2, y: area.y + area.height / 2 });
