// How the clip is framed at the playhead: which cut is there, whether the hand window may frame it, and the hand
// framing that holds the window's centre at the playhead.
import { clampPunch, clampZoom } from "./change";
import type { ClipDocument } from "./document";
import type { FrameSection, ManualFraming } from "./document-frame";
import { addPositionAt, shapeWindow } from "./framing";
import { clamp } from "./timecode";
import { clipTimeOfRecording, pieceAt, type Piece, spanTimeOf, timelinePieces } from "./timeline";
import { stageWindowAt, type StageWindow } from "./stage-window";

/** Layouts drawn as panes, each framed by a box of its own. */
export const BOX_LAYOUTS = ["split_screen", "grid", "screenshare", "gameplay", "action_over_frame"];
const WHOLE_PICTURE_LAYOUTS = ["blurred_background", "letterbox"];

export const NOT_MEASURED = "The recording has not been measured yet.";
export const VIDEO_BELOW_DROPPED = "Holding it still would drop the video below.";
const BORROWED = "Borrowed footage at the playhead is framed on its own.";
export const SHOWS_WHOLE_PICTURE = "The cut at the playhead shows the whole picture, so there is no box to place.";

const TRACKED_REFUSALS: Readonly<Record<Exclude<Piece["framing"]["kind"], "auto">, string>> = {
  layout: "The cut at the playhead has a layout of its own. Set it to Tracked to frame it with the clip.",
  fit: "The cut at the playhead is fitted on its own. Set it to Tracked to frame it with the clip.",
  fill: "The cut at the playhead fills the frame on its own. Set it to Tracked to frame it with the clip.",
};

/** The clip at a moment: its document, its pieces and the playhead. */
export interface Moment {
  view: ClipDocument;
  pieces: readonly Piece[];
  playheadMs: number;
}

export const momentOf = (view: ClipDocument, playheadMs: number): Moment => ({ view, pieces: timelinePieces(view), playheadMs });

export const cutAt = ({ pieces, playheadMs }: Moment) => pieceAt(pieces, playheadMs);

export const isMeasured = (view: ClipDocument) => view.source.width > 0 && view.source.height > 0;

/** A layout whose picture never moves. */
export const holdsStill = (layout: string) => WHOLE_PICTURE_LAYOUTS.includes(layout);

/** Why framing by hand cannot start on the cut at the playhead, or null. */
export function byHandRefusal(moment: Moment): string | null {
  const cut = cutAt(moment);
  if (!cut) return null;
  if (cut.media !== null) return BORROWED;
  if (cut.framing.kind === "fit") return "The cut at the playhead is fitted whole, so there is no box to place.";
  if (cut.framing.kind === "layout" && WHOLE_PICTURE_LAYOUTS.includes(cut.framing.layout)) {
    return SHOWS_WHOLE_PICTURE;
  }
  return null;
}

/** Why the cut at the playhead does not take the clip's hand framing, or null. */
export function ownFramingRefusal(moment: Moment): string | null {
  const cut = cutAt(moment);
  if (!cut) return null;
  if (cut.media !== null) return BORROWED;
  return cut.framing.kind === "auto" ? null : TRACKED_REFUSALS[cut.framing.kind];
}

/** Why a layout's panes cannot be held as one hand window, or null. */
export function paneRefusal(frame: Pick<FrameSection, "manual" | "layout" | "filler">): string | null {
  if (frame.manual) return null;
  if (frame.layout === "split_screen" && frame.filler) return VIDEO_BELOW_DROPPED;
  if (BOX_LAYOUTS.includes(frame.layout)) return "This layout's panes would become one window. Move its boxes instead.";
  return null;
}

/** Why the hand window cannot be placed at the playhead now, or null. */
export function handWindowRefusal(moment: Moment): string | null {
  if (!isMeasured(moment.view)) return NOT_MEASURED;
  return ownFramingRefusal(moment) ?? paneRefusal(moment.view.frame);
}

/** The recording time at the playhead. */
export function playheadSourceMs({ view, pieces, playheadMs }: Moment): number {
  const { spanStartMs } = view.source;
  return spanStartMs + spanTimeOf(pieces, spanStartMs, playheadMs);
}

/** The part of the recording the stage shows at the playhead, in fractions of the recording. */
export const windowAt = (moment: Moment): StageWindow =>
  stageWindowAt(moment.view.frame, moment.view.source, playheadSourceMs(moment));

/** The hand framing with a position at the playhead whose window is centred on `centre`, kept inside the recording. */
export function framingCentredAt(moment: Moment, centre: { x: number; y: number }): ManualFraming {
  const { view, pieces } = moment;
  const sourceMs = playheadSourceMs(moment);
  const framing = addPositionAt(view.frame, view.source, sourceMs, (ms) => clipTimeOfRecording(pieces, ms));
  const kept = Math.round(sourceMs);
  const position = framing.keyframes.find((key) => key.sourceMs === kept)!;
  const zoom = clampZoom(framing.zoom);
  const scale = zoom * clampPunch(position.punch, zoom);
  const shape = shapeWindow(view.frame.aspectRatio, view.source);
  const [halfWidth, halfHeight] = [shape.width / scale / 2, shape.height / scale / 2];
  const x = clamp(centre.x, halfWidth, 1 - halfWidth);
  const y = clamp(centre.y, halfHeight, 1 - halfHeight);
  return { ...framing, keyframes: framing.keyframes.map((key) => (key === position ? { ...key, x, y } : key)) };
}

/** The hand framing with the window at the playhead moved by a share of its own size. */
export function framingMovedBy(moment: Moment, share: { x: number; y: number }): ManualFraming {
  const window = windowAt(moment);
  return framingCentredAt(moment, {
    x: window.x + window.width * (0.5 + share.x),
    y: window.y + window.height * (0.5 + share.y),
  });
}

/** The hand framing that holds the window shown at the playhead for the whole clip. */
export function framingHeldStill(moment: Moment): ManualFraming {
  const framing = framingMovedBy(moment, { x: 0, y: 0 });
  const kept = Math.round(playheadSourceMs(moment));
  return { ...framing, keyframes: framing.keyframes.filter((key) => key.sourceMs === kept) };
}
