// A line of text laid over the preview, in its look, where it is placed and as
// far into its entrance or exit as the playhead is.
import type { ReactNode } from "react";
import type { Measure } from "../kit/caption-layer";
import type { Overlay } from "../model/document-layers";
import { motionAt } from "../model/motion";
import { type FrameShape, overlayArea } from "../model/overlay-placement";
import { textBlock, textLookStyle } from "../kit/text-look";
import { canvasMeasure, useFontReadiness } from "../kit/typefaces";

/** A text overlay's size when it has none: a fraction of the frame height. */
const DEFAULT_TEXT_SIZE = 0.06;

const percent = (fraction: number) => `${fraction * 100}%`;

export interface TextOverlayProps {
  overlay: Overlay;
  /** The playhead, in clip milliseconds. */
  t: number;
  frame: FrameShape;
  /** The frame's drawn height in px. */
  drawnHeight: number;
  /** What stands in the place of its lines, such as the field they are retyped in. */
  children?: ReactNode;
  /** How words are measured; the page's canvas unless given. */
  measure?: Measure | null;
}

export function TextOverlay({ overlay, t, frame, drawnHeight, children, measure }: TextOverlayProps) {
  // Faces that arrive change the widths: the line draws again and breaks again.
  useFontReadiness();
  const area = overlayArea(overlay, frame);
  const motion = motionAt(overlay.range, overlay.motion, t);
  const { block, line } = textLookStyle(overlay, { inCorner: overlay.placement === "corner" });
  const text = overlay.text ?? "";
  const fontPx = (overlay.size ?? DEFAULT_TEXT_SIZE) * drawnHeight;
  const drawnWidth = (drawnHeight * frame.width) / frame.height;
  const lines = textBlock(overlay, {
    fontPx,
    room: area.width * drawnWidth,
    measure: measure === undefined ? canvasMeasure() : measure,
  });
  return (
    <div
      role="group"
      aria-label={`Text: ${text}`}
      data-slot="text-overlay"
      className="absolute flex flex-col justify-center"
      style={{
        ...block,
        left: percent(area.x + motion.dx),
        top: percent(area.y + motion.dy),
        width: percent(area.width),
        height: percent(area.height),
        opacity: overlay.opacity * motion.opacity,
        fontSize: fontPx,
        lineHeight: lines.lineHeight,
      }}
    >
      {children ??
        lines.lines.map((shown, index) => (
          // Broken as the renderer breaks them, so the page must not break them again.
          <div key={index} style={lines.wrapped ? { whiteSpace: "pre" } : undefined}>
            {/* The glyphs sit on the renderer's baseline, which a face may put lower than the page's. */}
            <span className="relative" style={{ ...line, top: `${lines.drop}em` }}>
              {shown}
            </span>
          </div>
        ))}
    </div>
  );
}
