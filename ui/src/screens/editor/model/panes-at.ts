// The panes of the cut at the playhead: the boxes a layout with panes shows, or the point a filled cut keeps in
// view, and the sequence change that gives the cut new ones.
import { viewSequence } from "./change";
import type { Area, ClipDocument } from "./document";
import type { CropAndLayout, PieceFraming, SequenceEntry } from "./document-frame";
import { shapeRatio } from "./framing";
import { setClipMembers } from "./sequence";
import { BOX_LAYOUTS, byHandRefusal, cutAt, holdsStill, type Moment, SHOWS_WHOLE_PICTURE } from "./playhead-framing";
import { type Box, boxOfCrop, cellShape, paneCells, type Size } from "./box-geometry";

const FOLLOWS_PIN = "This clip follows what you pinned, so there is no pane to crop.";
const ONE_WINDOW = "This clip is framed by hand as one window, so there is no pane to crop.";
/** The layouts that keep one pane above a video below. */
const OVER_VIDEO_BELOW = ["split_screen", "action_over_frame"];

export interface BoxedPanes {
  kind: "boxes";
  /** The sequence entry the boxes belong to. */
  cutId: string;
  layout: string;
  boxes: Box[];
  /** Where each pane sits in the frame. */
  cells: Area[];
  /** Each pane's own shape. */
  shapes: number[];
  videoBelow: boolean;
}

export interface FilledPane {
  kind: "fill";
  cutId: string;
  box: Box;
  /** The frame's shape: the window Fill keeps is that shape. */
  shape: number;
}

export type PanesAt = BoxedPanes | FilledPane | { kind: "refused"; reason: string };

/** The frame's size in px; from its shape where it has none. */
export function frameSize(view: Pick<ClipDocument, "frame">): Size {
  const { width, height, aspectRatio } = view.frame;
  if (width > 0 && height > 0) return { width, height };
  return { width: shapeRatio(aspectRatio) ?? 9 / 16, height: 1 };
}

/** The engine's crops of a shot: one per pane, or the one crop of a shot without panes. */
function enginesBoxes(shot: CropAndLayout, recording: Size): Box[] {
  if (shot.panes.length > 1)
    return shot.panes.flatMap((pane) => (pane.keyframes[0] ? [boxOfCrop(pane.keyframes[0].crop, recording)] : []));
  const [key] = shot.keyframes;
  if (!key || !(shot.cropWidth > 0 && shot.cropHeight > 0)) return [];
  return [boxOfCrop({ x: key.x, y: key.y, width: shot.cropWidth, height: shot.cropHeight }, recording)];
}

/** Boxes spread across the recording, one per pane, where the engine has made none yet. */
const spreadBoxes = (count: number): Box[] =>
  Array.from({ length: count }, (_, index) => ({ x: (index + 0.5) / count, y: 0.5, zoom: 1 }));

function boxedPanes(view: ClipDocument, cutId: string, layout: string, given: Box[]): BoxedPanes {
  const frame = frameSize(view);
  const videoBelow = view.frame.filler !== null && OVER_VIDEO_BELOW.includes(layout);
  const cells = paneCells(layout, given.length, frame, view.source, videoBelow);
  // Screen share and gameplay have their two rows whatever the boxes: one short is spread in, one over left out.
  const spread = spreadBoxes(cells.length);
  const boxes = cells.map((_, index) => given[index] ?? spread[index]);
  const shapes = cells.map((cell, index) => boxes[index].shape ?? cellShape(cell, frame));
  return { kind: "boxes", cutId, layout, boxes, cells, shapes, videoBelow };
}

/** The panes at the playhead, why there are none to place, or null with no cut there. */
export function panesAt(moment: Moment): PanesAt | null {
  const cut = cutAt(moment);
  if (!cut) return null;
  const refused = byHandRefusal(moment);
  if (refused) return { kind: "refused", reason: refused };
  const { view } = moment;
  const cutId = cut.clipId ?? `clip-${moment.pieces.indexOf(cut)}`;
  const recording = view.source;
  const { framing } = cut;
  if (framing.kind === "fill") {
    const shape = shapeRatio(view.frame.aspectRatio) ?? 9 / 16;
    return { kind: "fill", cutId, box: { x: framing.x, y: framing.y, zoom: 1 }, shape };
  }
  if (framing.kind === "layout") {
    const boxes = framing.boxes?.length
      ? framing.boxes
      : framing.frame
        ? enginesBoxes(framing.frame, recording)
        : spreadBoxes(BOX_LAYOUTS.includes(framing.layout) ? 2 : 1);
    return boxedPanes(view, cutId, framing.layout, boxes.length ? boxes : spreadBoxes(1));
  }
  if (view.follow) return { kind: "refused", reason: FOLLOWS_PIN };
  if (view.frame.manual) return { kind: "refused", reason: ONE_WINDOW };
  if (holdsStill(view.frame.layout)) return { kind: "refused", reason: SHOWS_WHOLE_PICTURE };
  const boxes = enginesBoxes(view.frame, recording);
  return boxedPanes(view, cutId, view.frame.layout, boxes.length ? boxes : spreadBoxes(1));
}

/** Whether the playhead's panes are placed as boxes on the stage while framing by hand. */
export const placesBoxes = (panes: PanesAt | null): panes is BoxedPanes | FilledPane =>
  panes?.kind === "fill" || (panes?.kind === "boxes" && BOX_LAYOUTS.includes(panes.layout));

/** The boxes of the panes; a filled cut has one. */
export const boxesOf = (panes: BoxedPanes | FilledPane): Box[] => (panes.kind === "fill" ? [panes.box] : panes.boxes);

/** The shape of the part of the recording a pane shows. */
export const shapeOf = (panes: BoxedPanes | FilledPane, index: number) =>
  panes.kind === "fill" ? panes.shape : panes.shapes[index];

/** The cut's framing with these boxes, or, for a filled cut, with the point its box is centred on. */
export function framingWith(panes: BoxedPanes | FilledPane, boxes: readonly Box[]): PieceFraming {
  if (panes.kind === "fill") return { kind: "fill", x: boxes[0].x, y: boxes[0].y };
  return { kind: "layout", layout: panes.layout, frame: null, boxes: [...boxes] };
}

/** The clip's pieces with the cut's framing replaced. */
export function clipsWithFraming(view: ClipDocument, cutId: string, framing: PieceFraming): SequenceEntry[] {
  return setClipMembers(viewSequence(view), [cutId], { framing });
}
