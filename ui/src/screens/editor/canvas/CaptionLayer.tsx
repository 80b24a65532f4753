// The captions over the preview: the phrase at the playhead in the clip's look,
// and, on an editable clip, a handle that moves them up or down.
import { MoveVertical } from "lucide-react";
import { type CSSProperties, Fragment, type KeyboardEvent, type PointerEvent, useState } from "react";
import { cssColour, isVisible } from "@/lib/caption-styles";
import type { ClipDocument } from "../model/document";
import type { CaptionWord } from "../model/document-captions";
import { canvasMeasure, useFontReadiness } from "../kit/typefaces";
import {
  type CaptionBlock,
  captionBlock,
  draggedAnchor,
  type Measure,
  nudgedAnchor,
  placementToSend,
  SPOKEN_BOX_REACH,
} from "../kit/caption-layer";

/** Arrow-key moves of the captions merge into one undo step under this key. */
export const CAPTION_PLACEMENT_KEY = "caption-placement";

/** Strengthened so that a faint shadow still shows, as the renderer strengthens it. */
const shadowOpacity = (alpha: number) => 1 - (1 - alpha / 255) ** 9;

/**
 * The block as the renderer draws it: lines a face's line height apart, the backing box square
 * around the widest line, the outline half outside each glyph, the shadow dropped without a blur.
 */
function blockStyle({ style, fontPx, fontFamily, fontWeight, tracking, lineHeight }: CaptionBlock): CSSProperties {
  const look: CSSProperties = { fontFamily, fontWeight, fontSize: fontPx, lineHeight, letterSpacing: `${tracking}em` };
  if (isVisible(style.backgroundColor)) {
    const padding = style.backgroundPadding * fontPx;
    Object.assign(look, { backgroundColor: cssColour(style.backgroundColor), padding: `${0.5 * padding}px ${padding}px` });
  }
  if (isVisible(style.outlineColor) && style.outlineWidth > 0) {
    Object.assign(look, {
      WebkitTextStroke: `${style.outlineWidth * fontPx}px ${cssColour(style.outlineColor)}`,
      paintOrder: "stroke fill",
    });
  }
  if (isVisible(style.shadowColor) && style.shadowOffset > 0) {
    look.textShadow = `0 ${style.shadowOffset * fontPx}px 0 ${cssColour(style.shadowColor, shadowOpacity(style.shadowColor[3]))}`;
  }
  return look;
}

/** Word `index` of the block: its colour, the spoken word's box and size, a word still to come unseen where words are revealed. */
function wordStyle(block: CaptionBlock, index: number, spoken: number): CSSProperties {
  const { style, fontPx } = block;
  const look: CSSProperties = { color: block.words[index].colour, marginRight: block.extraGaps?.[index] };
  if (block.revealing && spoken >= 0 && index > spoken) look.visibility = "hidden";
  if (index !== spoken) return look;
  if (isVisible(style.highlightBox)) {
    const reach = SPOKEN_BOX_REACH * fontPx;
    Object.assign(look, {
      display: "inline-block",
      padding: `0 ${reach}px`,
      margin: `0 ${(block.extraGaps?.[index] ?? 0) - reach}px 0 ${-reach}px`,
      backgroundColor: cssColour(style.highlightBox),
      WebkitTextStroke: 0,
      textShadow: "none",
    });
  }
  if (style.highlightScale > 1) Object.assign(look, { display: "inline-block", transform: `scale(${style.highlightScale})` });
  return look;
}

export interface CaptionLayerProps {
  document: Pick<ClipDocument, "captions" | "frame">;
  /** The playhead, in clip milliseconds. */
  t: number;
  /** The frame as drawn, in px; the width is null while not known. */
  width: number | null;
  height: number;
  editable: boolean;
  onWordClick?: (word: CaptionWord) => void;
  /** Runs the placement change; arrow keys pass their coalescing key, a drag null. */
  onPlacement?: (placement: number, coalesceKey: string | null) => void;
  /** How words are measured; the page's canvas unless given. */
  measure?: Measure | null;
}

interface Drag {
  pressAnchor: number;
  pressY: number;
  anchor: number;
  snapped: boolean;
}

export function CaptionLayer({
  document: clip,
  t,
  width,
  height,
  editable,
  onWordClick,
  onPlacement,
  measure,
}: CaptionLayerProps) {
  // Faces that arrive change the widths: the layer draws again and measures again.
  useFontReadiness();
  const [drag, setDrag] = useState<Drag | null>(null);
  const { captions, frame } = clip;
  const surface = { width, height, safeZones: frame.safeZones };
  const block = captionBlock(captions, t, surface, measure === undefined ? canvasMeasure() : measure);
  if (!block) return null;

  const anchor = drag?.anchor ?? block.anchor;
  const spoken = block.words.findIndex((word) => word.lit);
  const dragTo = (from: Drag, clientY: number): Drag => ({
    ...from,
    ...draggedAnchor(from.pressAnchor, clientY - from.pressY, height, frame.safeZones),
  });
  const release = (event: PointerEvent) => {
    if (!drag) return;
    const placement = placementToSend(drag.pressAnchor, dragTo(drag, event.clientY).anchor);
    setDrag(null);
    if (placement !== null) onPlacement?.(placement, null);
  };
  const nudge = (event: KeyboardEvent) => {
    const direction = event.key === "ArrowUp" ? -1 : event.key === "ArrowDown" ? 1 : null;
    if (direction === null) return;
    // The handle owns the arrows while it has focus.
    event.preventDefault();
    event.stopPropagation();
    onPlacement?.(nudgedAnchor(anchor, direction), CAPTION_PLACEMENT_KEY);
  };

  return (
    <div data-slot="caption-layer" className="pointer-events-none absolute inset-0">
      {block.notice && (
        <p role="status" className="absolute inset-x-2 top-2 rounded bg-black/70 px-2 py-1 text-center text-xs text-white">
          {block.notice}
        </p>
      )}
      {drag?.snapped && (
        <div
          data-slot="caption-guide"
          aria-hidden
          className="absolute inset-x-0 h-px bg-sky-400"
          style={{ top: anchor * height }}
        />
      )}
      <div className="absolute inset-x-0 flex -translate-y-1/2 justify-center" style={{ top: anchor * height }}>
        <div data-slot="caption-block" className="shrink-0 text-center whitespace-nowrap" style={blockStyle(block)}>
          {block.lines.map((line) => (
            <div key={line[0]} data-slot="caption-line">
              {line.map((index, place) => {
                const drawn = block.words[index];
                const style = wordStyle(block, index, spoken);
                const key = `${drawn.word.phrase}-${drawn.word.index}`;
                // The glyphs sit on the renderer's baseline, which a face may put lower than the page's.
                const text = (
                  <span className="relative" style={{ top: `${block.drop}em` }}>
                    {drawn.text}
                  </span>
                );
                return (
                  <Fragment key={key}>
                    {place > 0 && " "}
                    {onWordClick ? (
                      <button
                        type="button"
                        data-lit={drawn.lit || undefined}
                        className="pointer-events-auto cursor-pointer"
                        style={style}
                        onClick={() => onWordClick(drawn.word)}
                      >
                        {text}
                      </button>
                    ) : (
                      <span data-lit={drawn.lit || undefined} style={style}>
                        {text}
                      </span>
                    )}
                  </Fragment>
                );
              })}
            </div>
          ))}
        </div>
      </div>
      {editable && (
        <button
          type="button"
          aria-label="Move the captions up or down"
          title="Drag, or use the arrow keys, to move the captions"
          className="pointer-events-auto absolute right-1 flex size-7 -translate-y-1/2 cursor-ns-resize touch-none items-center justify-center rounded-full bg-black/60 text-white"
          style={{ top: anchor * height }}
          onPointerDown={(event) => {
            if (event.button !== 0) return;
            event.currentTarget.setPointerCapture(event.pointerId);
            setDrag({ pressAnchor: block.anchor, pressY: event.clientY, anchor: block.anchor, snapped: false });
          }}
          onPointerMove={(event) => {
            if (drag) setDrag(dragTo(drag, event.clientY));
          }}
          onPointerUp={release}
          onPointerCancel={release}
          onKeyDown={nudge}
        >
          <MoveVertical className="size-4" aria-hidden />
        </button>
      )}
    </div>
  );
}
