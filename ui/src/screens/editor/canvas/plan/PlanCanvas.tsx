// A canvas that paints regions of the deck's picture (and the video below)
// every animation frame in which something it shows has changed.
import { type CSSProperties, useEffect, useRef } from "react";
import { drawableOf, paintRegions } from "./paint";
import type { Region } from "./regions";

export type PictureElement = HTMLVideoElement | HTMLImageElement;

export interface PlanCanvasProps {
  /** Laid out for a stage of width × height px. */
  regions: readonly Region[];
  width: number;
  height: number;
  /** Surface pixels per stage pixel: the screen's density times the preview resolution. */
  scale: number;
  piece: PictureElement | null;
  filler: PictureElement | null;
  style?: CSSProperties;
}

/** What about a picture element changes what it shows. */
function shownState(element: PictureElement | null): string {
  if (!element) return "";
  if (element instanceof HTMLImageElement) return `${element.currentSrc}|${element.complete}`;
  return `${element.currentSrc}|${element.currentTime}|${element.readyState}|${element.seeking}`;
}

export function PlanCanvas({ regions, width, height, scale, piece, filler, style }: PlanCanvasProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const latest = useRef({ regions, scale, piece, filler });
  latest.current = { regions, scale, piece, filler };
  const surface = { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };

  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext("2d");
    if (!canvas || !context) return;
    let painted = { regions: null as readonly Region[] | null, state: "" };
    let frame = requestAnimationFrame(function step() {
      frame = requestAnimationFrame(step);
      const now = latest.current;
      const state = `${canvas.width}x${canvas.height}|${shownState(now.piece)}|${shownState(now.filler)}`;
      if (now.regions === painted.regions && state === painted.state) return;
      painted = { regions: now.regions, state };
      paintRegions(context, now.regions, { piece: drawableOf(now.piece), filler: drawableOf(now.filler) }, now.scale);
    });
    return () => cancelAnimationFrame(frame);
  }, []);

  return (
    <canvas
      ref={canvasRef}
      data-slot="plan-canvas"
      width={surface.width}
      height={surface.height}
      className="absolute top-0 left-0"
      style={{ width, height, ...style }}
    />
  );
}
