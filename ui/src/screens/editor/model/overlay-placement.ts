// Where an overlay sits on the frame, and how a drag moves or resizes it.
// Every length is a fraction of the frame's width (x) or height (y).
import type { Area } from "./document";
import type { Overlay } from "./document-layers";
import type { FrameSection, SafeZones } from "./document-frame";
import drawing from "./drawing.json";

export type FrameShape = Pick<FrameSection, "width" | "height" | "safeZones">;

export type PlacedOverlay = Pick<Overlay, "placement" | "area" | "corner" | "scale">;

const WHOLE_FRAME: Area = { x: 0, y: 0, width: 1, height: 1 };

// The renderer places corner pictures by the same numbers.
const CORNER_SCALE = drawing.corners.scale;
const CORNER_MARGIN = drawing.corners.margin;
const SNAP_DISTANCE = 0.012;
const SMALLEST_SIDE = 0.05;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);
const fourDecimals = (value: number) => Math.round(value * 10_000) / 10_000 + 0;

export const roundArea = ({ x, y, width, height }: Area): Area => ({
  x: fourDecimals(x),
  y: fourDecimals(y),
  width: fourDecimals(width),
  height: fourDecimals(height),
});

/** A corner overlay inside the safe zones, kept square on the frame and clear of the safe edges. */
export function cornerArea(corner: string | null, scale: number | null, frame: FrameShape): Area {
  const ratio = frame.width / frame.height;
  const width = scale ?? CORNER_SCALE;
  const height = width * ratio;
  const { top, bottom, left, right } = frame.safeZones;
  const onRight = corner === "top_right" || corner === "bottom_right";
  const onBottom = corner === "bottom_left" || corner === "bottom_right";
  return roundArea({
    x: onRight ? 1 - right - width - CORNER_MARGIN : left + CORNER_MARGIN,
    y: onBottom ? 1 - bottom - height - CORNER_MARGIN * ratio : top + CORNER_MARGIN * ratio,
    width,
    height,
  });
}

export function overlayArea(overlay: PlacedOverlay, frame: FrameShape): Area {
  if (overlay.placement === "corner") return cornerArea(overlay.corner, overlay.scale, frame);
  if (overlay.placement === "rect" && overlay.area) return overlay.area;
  return WHOLE_FRAME;
}

/** Snapping is the setting, turned the other way while Alt is held. */
export const snapsNow = (setting: boolean, altHeld: boolean) => setting !== altHeld;

export interface SnapLines {
  x: number[];
  y: number[];
}

const edgesOf = (start: number, size: number) => [start, start + size / 2, start + size];

/** The frame's edges, centre, safe edges and the 0.05 margins, and the edges and centres of the other overlays. */
export function snapLines(safeZones: SafeZones, others: readonly Area[]): SnapLines {
  return {
    x: [0, 0.5, 1, safeZones.left, 1 - safeZones.right, 0.05, 0.95, ...others.flatMap((area) => edgesOf(area.x, area.width))],
    y: [0, 0.5, 1, safeZones.top, 1 - safeZones.bottom, 0.05, 0.95, ...others.flatMap((area) => edgesOf(area.y, area.height))],
  };
}

/** The nearest line within snapping distance of any of the edges, and how far that moves them. */
function nearestLine(edges: readonly number[], lines: readonly number[]): { line: number; shift: number } | null {
  let best: { line: number; shift: number } | null = null;
  for (const edge of edges) {
    for (const line of lines) {
      const shift = line - edge;
      if (Math.abs(shift) <= SNAP_DISTANCE && (!best || Math.abs(shift) < Math.abs(best.shift))) best = { line, shift };
    }
  }
  return best;
}

/** One axis of a placed overlay: where it starts, how long it is and the line it snapped to. */
interface Span {
  start: number;
  size: number;
  guide: number | null;
}

function movedSpan(start: number, size: number, travel: number, lines: readonly number[] | null): Span {
  const moved = clamp(start + travel, 0, 1 - size);
  const snap = lines && nearestLine(edgesOf(moved, size), lines);
  if (!snap) return { start: moved, size, guide: null };
  return { start: clamp(moved + snap.shift, 0, 1 - size), size, guide: snap.line };
}

/** The dragged end moves; the other stays. */
function resizedSpan(start: number, size: number, travel: number, dragsEnd: boolean, lines: readonly number[] | null): Span {
  const fixed = dragsEnd ? start : start + size;
  let moving = (dragsEnd ? start + size : start) + travel;
  const snap = lines && nearestLine([moving], lines);
  if (snap) moving = snap.line;
  const room = dragsEnd ? 1 - fixed : fixed;
  const length = clamp(dragsEnd ? moving - fixed : fixed - moving, SMALLEST_SIDE, Math.min(1, room));
  const guide = snap && Math.abs(length - Math.abs(moving - fixed)) < 1e-9 ? snap.line : null;
  return { start: dragsEnd ? fixed : fixed - length, size: length, guide };
}

export interface Placement {
  area: Area;
  /** The lines the overlay snapped to, drawn as guides. */
  guides: { x: number | null; y: number | null };
}

const placement = (x: Span, y: Span): Placement => ({
  area: { x: x.start, y: y.start, width: x.size, height: y.size },
  guides: { x: x.guide, y: y.guide },
});

/** A move by the pointer's travel, kept inside the frame; null lines move it without snapping. */
export function moveArea(start: Area, dx: number, dy: number, lines: SnapLines | null): Placement {
  return placement(movedSpan(start.x, start.width, dx, lines?.x ?? null), movedSpan(start.y, start.height, dy, lines?.y ?? null));
}

/** A resize by one corner's handle, the opposite corner fixed. */
export function resizeArea(start: Area, corner: string, dx: number, dy: number, lines: SnapLines | null): Placement {
  return placement(
    resizedSpan(start.x, start.width, dx, corner.endsWith("right"), lines?.x ?? null),
    resizedSpan(start.y, start.height, dy, corner.startsWith("bottom"), lines?.y ?? null),
  );
}
