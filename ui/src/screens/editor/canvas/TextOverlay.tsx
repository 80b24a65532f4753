// A line of text laid over the preview, in its look, where it is placed and as
// far into its entrance or exit as the playhead is.
import type { ReactNode } from "react";
import type { Overlay } from "../model/document-layers";
import { motionAt } from "../model/motion";
import { type FrameShape, overlayArea } from "../model/overlay-placement";
import { textLines, textLookStyle } from "../kit/text-look";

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
}

export function TextOverlay({ overlay, t, frame, drawnHeight, children }: TextOverlayProps) {
  const area = overlayArea(overlay, frame);
  const motion = motionAt(overlay.range, overlay.motion, t);
  const { block, line } = textLookStyle(overlay, { inCorner: overlay.placement === "corner" });
  const text = overlay.text ?? "";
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
        fontSize: (overlay.size ?? DEFAULT_TEXT_SIZE) * drawnHeight,
      }}
    >
      {children ??
        textLines(text).map((shown, index) => (
          <div key={index}>
            <span style={line}>{shown}</span>
          </div>
        ))}
    </div>
  );
}
