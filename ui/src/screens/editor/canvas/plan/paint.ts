// Painting a piece's regions on a 2D canvas: black first, then each region's
// part of its picture, the blurred ones softened the way the surface allows.
import type { PreviewQuality } from "../../session/preferences";
import type { Region } from "./regions";

/** Share of the surface's width that the blur reaches. */
const BLUR_SHARE = 0.06;

export const blurRadius = (surfaceWidth: number) => Math.round(surfaceWidth * BLUR_SHARE);

/** A surface with filters blurs by itself; one without is blurred by drawing the picture small and back up. */
export function blurWay(context: Pick<CanvasRenderingContext2D, "filter"> | object): "filter" | "shrink" {
  return typeof (context as { filter?: unknown }).filter === "string" ? "filter" : "shrink";
}

const QUALITY_SCALE: Readonly<Record<Exclude<PreviewQuality, "auto">, number>> = { full: 1, half: 0.5, quarter: 0.25 };

/** The share of the frame's pixels the preview draws: automatic is half while playing and full when paused. */
export function previewScale(quality: PreviewQuality, playing: boolean): number {
  if (quality === "auto") return playing ? QUALITY_SCALE.half : QUALITY_SCALE.full;
  return QUALITY_SCALE[quality];
}

/** A picture ready to draw, with its own size in px. */
export interface Drawable {
  image: CanvasImageSource;
  width: number;
  height: number;
}

/** A video or image element as a picture, once it has a frame to draw. */
export function drawableOf(element: HTMLVideoElement | HTMLImageElement | null): Drawable | null {
  if (!element) return null;
  if (element instanceof HTMLImageElement) {
    return element.complete && element.naturalWidth > 0
      ? { image: element, width: element.naturalWidth, height: element.naturalHeight }
      : null;
  }
  return element.readyState >= 2 && element.videoWidth > 0
    ? { image: element, width: element.videoWidth, height: element.videoHeight }
    : null;
}

type Box = { x: number; y: number; width: number; height: number };

let shrinkSurface: HTMLCanvasElement | null = null;

function drawBlurred(context: CanvasRenderingContext2D, picture: Drawable, from: Box, to: Box, radius: number) {
  context.save();
  context.beginPath();
  context.rect(to.x, to.y, to.width, to.height);
  context.clip();
  if (blurWay(context) === "filter") {
    // Drawn a radius past the edges, so the blur does not darken them.
    context.filter = `blur(${radius}px)`;
    context.drawImage(
      picture.image,
      from.x,
      from.y,
      from.width,
      from.height,
      to.x - radius,
      to.y - radius,
      to.width + 2 * radius,
      to.height + 2 * radius,
    );
  } else {
    shrinkSurface ??= document.createElement("canvas");
    const small = shrinkSurface.getContext("2d");
    if (small) {
      shrinkSurface.width = Math.max(1, Math.round(to.width / radius));
      shrinkSurface.height = Math.max(1, Math.round(to.height / radius));
      small.imageSmoothingQuality = "high";
      small.drawImage(picture.image, from.x, from.y, from.width, from.height, 0, 0, shrinkSurface.width, shrinkSurface.height);
      context.imageSmoothingQuality = "high";
      context.drawImage(shrinkSurface, to.x, to.y, to.width, to.height);
    }
  }
  context.restore();
}

/**
 * Paints the regions, laid out for a stage of the canvas's size ÷ `scale`, onto the canvas. A region whose picture
 * has no frame yet is left black.
 */
export function paintRegions(
  context: CanvasRenderingContext2D,
  regions: readonly Region[],
  pictures: Readonly<Record<Region["picture"], Drawable | null>>,
  scale: number,
) {
  const { width, height } = context.canvas;
  context.fillStyle = "#000";
  context.fillRect(0, 0, width, height);
  const radius = Math.max(1, blurRadius(width));
  for (const region of regions) {
    const picture = pictures[region.picture];
    if (!picture || region.source.width <= 0 || region.source.height <= 0) continue;
    const from = {
      x: region.source.x * picture.width,
      y: region.source.y * picture.height,
      width: region.source.width * picture.width,
      height: region.source.height * picture.height,
    };
    const to = {
      x: region.dest.x * scale,
      y: region.dest.y * scale,
      width: region.dest.width * scale,
      height: region.dest.height * scale,
    };
    if (region.blurred) drawBlurred(context, picture, from, to, radius);
    else context.drawImage(picture.image, from.x, from.y, from.width, from.height, to.x, to.y, to.width, to.height);
  }
}
