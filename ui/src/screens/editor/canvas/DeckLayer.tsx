// One video deck on the stage: its picture laid by the piece's plan, drawn
// through the piece's grade and, during a transition, by the transition's layer.
// One plain window is the video itself, positioned; a plan of several regions
// or a blurred one is painted on a canvas.
import { forwardRef, useCallback, useEffect, useState } from "react";
import type { Piece } from "../model/timeline";
import { gradeFilter } from "./colour-grade";
import { type PictureElement, PlanCanvas } from "./plan/PlanCanvas";
import { isPlainWindow, pictureBoxOf, type Region } from "./plan/regions";
import type { Size } from "../model/stage-window";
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

const NO_BOX = { left: 0, top: 0, width: 0, height: 0 };

/** A deck's colour grade for its piece, with the CSS filter that draws through it. */
export function deckGrade(piece: Piece | null, slot: number) {
  const grade = piece && gradeFilter(piece.colour);
  return { grade, filter: grade ? `url(#${grade.name}-${slot})` : undefined };
}

export interface DeckLayerProps {
  slot: number;
  piece: Piece | null;
  /** How the deck is drawn now, with its place in the drawing order; null: not drawn. */
  layer: { layer: Layer; order: number } | null;
  /** The piece's plan on a stage of width × height px. */
  regions: readonly Region[];
  /** The address of a still piece's picture; null when the deck's video plays the piece. */
  still: string | null;
  width: number;
  height: number;
  /** Surface pixels per stage pixel of a painted plan. */
  scale: number;
  /** The video below the panes, for plans that show it. */
  filler: HTMLVideoElement | null;
  /** The picture's own size, once its file has told it. */
  onPictureSize: (size: Size) => void;
  /** The element that holds the piece's picture: the video, or a still's image. */
  onPictureElement: (element: PictureElement | null) => void;
}

export const DeckLayer = forwardRef<HTMLVideoElement, DeckLayerProps>(function DeckLayer(
  { slot, piece, layer, regions, still, width, height, scale, filler, onPictureSize, onPictureElement },
  ref,
) {
  const [video, setVideo] = useState<HTMLVideoElement | null>(null);
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const videoRef = useCallback(
    (element: HTMLVideoElement | null) => {
      setVideo(element);
      if (typeof ref === "function") ref(element);
      else if (ref) ref.current = element;
    },
    [ref],
  );
  const { grade, filter } = deckGrade(piece, slot);
  const pictureElement = still ? image : video;
  useEffect(() => onPictureElement(pictureElement), [onPictureElement, pictureElement]);
  const drawn = layer !== null && regions.length > 0;
  const plain = isPlainWindow(regions, { width, height });
  const box = plain ? pictureBoxOf(regions[0]) : null;
  return (
    <div
      data-slot="deck-layer"
      data-deck={slot}
      data-plan={plain ? "window" : "painted"}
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
        ref={videoRef}
        preload="auto"
        playsInline
        data-slot="deck"
        className="absolute max-w-none"
        style={{ ...(box && !still ? box : NO_BOX), filter }}
        onLoadedMetadata={(event) =>
          onPictureSize({ width: event.currentTarget.videoWidth, height: event.currentTarget.videoHeight })
        }
      />
      {still && (
        <img
          ref={setImage}
          src={still}
          alt=""
          draggable={false}
          data-slot="deck-still"
          className="absolute max-w-none"
          style={{ ...(box ?? NO_BOX), filter }}
          onLoad={(event) =>
            onPictureSize({ width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })
          }
        />
      )}
      {drawn && !plain && (
        <PlanCanvas
          regions={regions}
          width={width}
          height={height}
          scale={scale}
          piece={pictureElement}
          filler={filler}
          style={{ filter }}
        />
      )}
    </div>
  );
});
