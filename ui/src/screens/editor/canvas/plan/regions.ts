// How a piece's picture is laid out on a drawing surface at a moment, as the
// engine renders it: a list of regions, each a part of a picture drawn into a
// rectangle of the surface. One window of the recording is one region; layouts
// with panes, a frame strip, a video below or blurred edges make several.
import type { ClipDocument } from "../../model/document";
import type { CropAndLayout, CropPoint, EngineCropKeyframe } from "../../model/document-frame";
import { engineWindowAt } from "../../model/framing";
import { fileTimeOf, mediaEntryOf, type Piece } from "../../model/timeline";
import { boxArea, clampShape } from "../../model/box-geometry";
import { containedBox, coveringBox, placed, type Size, type StageWindow, stageWindowAt } from "../../model/stage-window";
import { aboveVideoBelow, layoutCells } from "../../model/cells";

/** A rectangle: in fractions of a picture for a region's source, in px of the surface for its destination. */
export type Rect = StageWindow;

export interface Region {
  /** The piece's own picture, or the video below the panes. */
  picture: "piece" | "filler";
  source: Rect;
  dest: Rect;
  /** Drawn blurred, as the background a contained picture sits on. */
  blurred: boolean;
}

/** Layouts whose strip below the first pane can hold a video below. */
const FILLER_LAYOUTS = new Set(["split_screen", "action_over_frame"]);
const WHOLE: Rect = { x: 0, y: 0, width: 1, height: 1 };
type PictureBox = ReturnType<typeof containedBox>;

/** The part of `source` that a picture box, laid in `cell`, shows inside it, and where that lands. */
function shownIn(source: Rect, box: PictureBox, cell: Rect, blurred = false, picture: Region["picture"] = "piece"): Region {
  const left = Math.max(0, -box.left);
  const top = Math.max(0, -box.top);
  const right = Math.min(box.width, cell.width - box.left);
  const bottom = Math.min(box.height, cell.height - box.top);
  return {
    picture,
    blurred,
    source: {
      x: source.x + (left / box.width) * source.width,
      y: source.y + (top / box.height) * source.height,
      width: ((right - left) / box.width) * source.width,
      height: ((bottom - top) / box.height) * source.height,
    },
    dest: { x: cell.x + box.left + left, y: cell.y + box.top + top, width: right - left, height: bottom - top },
  };
}

/** The size in px of a part of a picture. */
const sizeOf = (source: Rect, picture: Size): Size => ({
  width: source.width * picture.width,
  height: source.height * picture.height,
});

/** `source` drawn whole and centred in the cell. */
const contained = (picture: Size, source: Rect, cell: Rect) =>
  shownIn(source, containedBox(sizeOf(source, picture), cell.width, cell.height), cell);

/** `source` covering the cell around its point (x, y). */
const covering = (
  picture: Size,
  source: Rect,
  cell: Rect,
  { x = 0.5, y = 0.5, blurred = false, kind = "piece" as Region["picture"] } = {},
) => shownIn(source, coveringBox(sizeOf(source, picture), cell.width, cell.height, x, y), cell, blurred, kind);

/** `source` contained in the cell over a blurred copy of itself covering the cell. */
const overItsBlur = (picture: Size, source: Rect, cell: Rect) => [
  covering(picture, source, cell, { blurred: true }),
  contained(picture, source, cell),
];

/** The window a pane's crop shows at a time of the span: the cell's shape, as tall as the crop's first place. */
function paneWindow(keyframes: readonly EngineCropKeyframe[], spanMs: number, cell: Rect, picture: Size): Rect {
  const first = keyframes[0]?.crop ?? WHOLE;
  const moving = {
    keyframes: keyframes.map((key) => ({ timeMs: key.time, x: key.crop.x, y: key.crop.y, punch: key.punch })),
    cropWidth: first.width,
    cropHeight: first.height,
  };
  const centre = engineWindowAt(moving, spanMs) ?? { x: 0.5, y: 0.5 };
  const shape = cell.width / cell.height;
  const height = Math.min(first.height * picture.height, picture.height, picture.width / shape);
  return placed(centre, (height * shape) / picture.width, height / picture.height);
}

export interface PlanInput {
  view: Pick<ClipDocument, "frame" | "source" | "media">;
  piece: Piece;
  /** Clip time. */
  t: number;
  surface: Size;
  /** The piece's picture size: the document's, else the video's own; null while neither is known. */
  picture: Size | null;
  /** The video below's own size, once it has loaded. */
  filler: Size | null;
}

/** The size a piece's picture has: the document's, or the loaded file's own when the document does not know it. */
export function pictureSizeOf(view: Pick<ClipDocument, "source" | "media">, piece: Piece, loaded: Size | null): Size | null {
  const known = piece.media === null ? view.source : mediaEntryOf(view, piece.media);
  if (known?.width && known.height) return { width: known.width, height: known.height };
  return loaded && loaded.width > 0 && loaded.height > 0 ? loaded : null;
}

/** The frame and layout a piece of the recording is drawn by; null for a piece drawn on its own (borrowed, fit, fill). */
function automaticPlan(view: Pick<ClipDocument, "frame">, piece: Piece) {
  const { framing } = piece;
  if (piece.media !== null || framing.kind === "fit" || framing.kind === "fill") return null;
  const own: CropAndLayout | null = framing.kind === "layout" ? framing.frame : null;
  // The clip's hand window does not reach a cut with a layout of its own.
  const frame = framing.kind === "layout" ? { ...view.frame, ...own, manual: null } : view.frame;
  return { frame, layout: framing.kind === "layout" ? framing.layout : frame.layout };
}

/** Whether the piece's layout shows the clip's video below its first pane. */
export function showsVideoBelow(view: Pick<ClipDocument, "frame">, piece: Piece): boolean {
  const plan = automaticPlan(view, piece);
  return plan !== null && plan.frame.manual === null && view.frame.filler !== null && FILLER_LAYOUTS.has(plan.layout);
}

/** The regions that draw a piece at clip time t, back to front; none while its picture's size is not known. */
export function planRegions({ view, piece, t, surface, picture, filler }: PlanInput): Region[] {
  if (!picture || !(surface.width > 0 && surface.height > 0)) return [];
  const stage: Rect = { x: 0, y: 0, ...surface };
  const { framing } = piece;
  const plan = automaticPlan(view, piece);
  if (!plan) {
    if (framing.kind === "fill") return [covering(picture, WHOLE, stage, { x: framing.x, y: framing.y })];
    return [contained(picture, WHOLE, stage)];
  }
  const { frame, layout } = plan;
  const recording = { ...view.source, ...picture };
  const sourceMs = fileTimeOf(piece, t);
  const window = () => stageWindowAt(frame, recording, sourceMs);
  if (frame.manual) return [covering(picture, window(), stage)];
  if (layout === "letterbox") return [contained(picture, WHOLE, stage)];
  if (layout === "blurred_background") return overItsBlur(picture, WHOLE, stage);

  if (framing.kind === "layout" && framing.boxes?.length) {
    return boxedRegions(view, piece, framing.boxes, plan, surface, picture, filler);
  }

  const spanMs = sourceMs - view.source.spanStartMs;
  // The document copies the engine's panes as it finds them, null included.
  const panes = Array.isArray(frame.panes) && frame.panes.length > 1 ? frame.panes : null;
  const mainKeys = (): EngineCropKeyframe[] =>
    frame.keyframes.map((key) => ({
      time: key.timeMs,
      crop: { x: key.x, y: key.y, width: frame.cropWidth, height: frame.cropHeight },
      punch: key.punch,
    }));
  const paneIn = (keys: readonly EngineCropKeyframe[], cell: Rect) =>
    covering(picture, paneWindow(keys, spanMs, cell, picture), cell);

  const cells = panes && layoutCells(layout, panes.length, frame.frameStrip, surface);
  const top = cells ? cells[0] : aboveVideoBelow(surface);
  if (showsVideoBelow(view, piece) && belowCell(top, surface).height >= 2) {
    return overVideoBelow(paneIn(panes ? panes[0].keyframes : mainKeys(), top), top, surface, filler);
  }
  if (panes && cells) return panes.map((pane, index) => paneIn(pane.keyframes, cells[index]));
  if (layout === "action_over_frame" && frame.frameStrip > 0) {
    const [above, strip] = layoutCells(layout, 2, frame.frameStrip, surface);
    return [paneIn(mainKeys(), above), contained(picture, WHOLE, strip)];
  }
  if (frame.fitted) return overItsBlur(picture, window(), stage);
  return [covering(picture, window(), stage)];
}

/** What lies under the top cell, where a video below goes. */
const belowCell = (top: Rect, surface: Size): Rect => ({
  x: 0,
  y: top.y + top.height,
  width: surface.width,
  height: surface.height - top.y - top.height,
});

/** The recording in the top cell, and the video below covering the rest once it has loaded. */
function overVideoBelow(recording: Region, top: Rect, surface: Size, filler: Size | null): Region[] {
  return filler ? [recording, covering(filler, WHOLE, belowCell(top, surface), { kind: "filler" })] : [recording];
}

/** Nearer than this, in px or in shares of a picture, is the same place: the layout's arithmetic leaves crumbs. */
const CRUMB = 1e-6;
const near = (a: number, b: number) => Math.abs(a - b) < CRUMB;
/** A cut's own boxes, each the part of the recording its pane shows, held still over the cut. */
function boxedRegions(
  view: Pick<ClipDocument, "frame">,
  piece: Piece,
  boxes: readonly CropPoint[],
  { frame, layout }: { frame: Pick<CropAndLayout, "frameStrip">; layout: string },
  surface: Size,
  picture: Size,
  filler: Size | null,
): Region[] {
  const boxIn = (box: CropPoint, cell: Rect) =>
    covering(picture, boxArea(box, box.shape ?? clampShape(cell.width / cell.height), picture), cell);
  if (showsVideoBelow(view, piece)) {
    const top = aboveVideoBelow(surface);
    return overVideoBelow(boxIn(boxes[0], top), top, surface, filler);
  }
  const cells = layoutCells(layout, boxes.length, frame.frameStrip, surface);
  // Rows of a fixed count draw no more boxes than they have.
  return boxes.slice(0, cells.length).map((box, index) => boxIn(box, cells[index]));
}

const fills = (rect: Rect, size: Size) =>
  near(rect.x, 0) && near(rect.y, 0) && near(rect.width, size.width) && near(rect.height, size.height);

/**
 * One sharp region of the piece that a positioned picture shows as it is, with no painting: the picture whole, or a
 * part of it filling the stage, which clips the rest.
 */
export function isPlainWindow(regions: readonly Region[], stage: Size): boolean {
  if (regions.length !== 1) return false;
  const [only] = regions;
  return !only.blurred && only.picture === "piece" && (fills(only.source, { width: 1, height: 1 }) || fills(only.dest, stage));
}

/** Where the whole picture lies when a region shows it: the box a positioned video takes. */
export function pictureBoxOf({ source, dest }: Region) {
  const width = dest.width / source.width;
  const height = dest.height / source.height;
  return { left: dest.x - source.x * width, top: dest.y - source.y * height, width, height };
}

/** Regions laid out for a stage, laid again for a smaller window that the whole stage covers, centred. */
export function regionsInWindow(regions: readonly Region[], stage: Size, window: Size): Region[] {
  const scale = Math.max(window.width / stage.width, window.height / stage.height);
  const left = (window.width - stage.width * scale) / 2;
  const top = (window.height - stage.height * scale) / 2;
  return regions.map((region) => ({
    ...region,
    dest: {
      x: left + region.dest.x * scale,
      y: top + region.dest.y * scale,
      width: region.dest.width * scale,
      height: region.dest.height * scale,
    },
  }));
}
