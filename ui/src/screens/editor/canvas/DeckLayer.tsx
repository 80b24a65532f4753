// One video deck on the stage: its picture laid by the piece's framing, drawn
// through the piece's grade and, during a transition, by the transition's layer.
import { forwardRef } from "react";
import type { Piece } from "../model/timeline";
import { gradeFilter } from "./colour-grade";
import type { PictureBox } from "./piece-picture";
import type { Layer } from "./transitions";

function layerStyle(layer: Layer, width: number, height: number) {
  const { clip } = layer;
  const clipPath =
    clip === null
      ? undefined
      : clip.kind === "circle"
        ? `circle(${clip.radius}px at 50% 50%)`
        : `inset(${clip.y}px ${width - clip.x - clip.width}px ${height - clip.y - clip.height}px ${clip.x}px)`;
  return {
    opacity: layer.opacity,
    transform: `translate(${layer.dx}px, ${layer.dy}px) scale(${layer.scale})`,
    clipPath,
  };
}

export interface DeckLayerProps {
  slot: number;
  piece: Piece | null;
  /** How the deck is drawn now, with its place in the drawing order; null: not drawn. */
  layer: { layer: Layer; order: number } | null;
  box: PictureBox | null;
  width: number;
  height: number;
}

export const DeckLayer = forwardRef<HTMLVideoElement, DeckLayerProps>(function DeckLayer(
  { slot, piece, layer, box, width, height },
  ref,
) {
  const grade = piece && gradeFilter(piece.colour);
  const drawn = layer !== null && box !== null;
  return (
    <div
      data-slot="deck-layer"
      data-deck={slot}
      className="absolute inset-0 overflow-hidden"
      style={{
        ...(layer ? layerStyle(layer.layer, width, height) : {}),
        zIndex: layer?.order,
        visibility: drawn ? "visible" : "hidden",
      }}
    >
      {grade && (
        <svg aria-hidden className="absolute size-0">
          <filter id={`${grade.name}-${slot}`} colorInterpolationFilters="sRGB">
            <feColorMatrix type="matrix" values={grade.matrix.join(" ")} />
          </filter>
        </svg>
      )}
      <video
        ref={ref}
        preload="auto"
        playsInline
        data-slot="deck"
        className="absolute max-w-none"
        style={{
          ...(box ?? { left: 0, top: 0, width: 0, height: 0 }),
          filter: grade ? `url(#${grade.name}-${slot})` : undefined,
        }}
      />
    </div>
  );
});
