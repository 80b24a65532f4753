import type { SequenceEntry } from "../model/document";
import { DEFAULT_TRANSITION_MS } from "../model/sequence";
import { formatTimecode } from "../model/timecode";
import type { useGripDrag } from "./use-grip-drag";
import { itemWidthPx, msToPx } from "./view-model";

interface VideoRowProps {
  pieces: readonly SequenceEntry[];
  level: number;
  drag: ReturnType<typeof useGripDrag>;
  frameRate: number | null;
}

const GRIPS = [
  { grip: "start", side: "left-0", label: "Start of piece" },
  { grip: "end", side: "right-0", label: "End of piece" },
] as const;

/** The pieces of the clip end to end, each with a grip at either end and its transition's edge. */
export function VideoRow({ pieces, level, drag, frameRate }: VideoRowProps) {
  return (
    <div role="list" aria-label="Video" className="relative h-14 border-b">
      {pieces.map((piece, index) => {
        const range = { start: piece.timelineStartMs, end: piece.timelineEndMs };
        const transitionMs = piece.transition ? (piece.transition.ms ?? DEFAULT_TRANSITION_MS) : 0;
        return (
          <div
            key={piece.id}
            role="listitem"
            aria-label={`Piece ${index + 1}, ${formatTimecode(range.end - range.start, frameRate)}`}
            className="absolute top-1 bottom-1 overflow-hidden rounded-sm border border-sky-700 bg-sky-600/70 text-[11px] text-white"
            style={{ left: msToPx(range.start, level), width: itemWidthPx(range, level) }}
          >
            {transitionMs > 0 && (
              <div
                aria-label="Transition"
                className="absolute top-0 bottom-0 left-0 bg-gradient-to-r from-white/60 to-transparent"
                style={{ width: msToPx(transitionMs, level) }}
              />
            )}
            <span className="pointer-events-none absolute top-1 left-3 select-none whitespace-nowrap">
              {formatTimecode(range.end - range.start, frameRate)}
            </span>
            {GRIPS.map(({ grip, side, label }) => (
              <div
                key={grip}
                role="separator"
                aria-orientation="vertical"
                aria-label={`${label} ${index + 1}`}
                className={`absolute top-0 bottom-0 ${side} w-2 cursor-ew-resize bg-sky-900/60 hover:bg-amber-400`}
                onPointerDown={(event) => drag.start(event, piece, grip)}
                onPointerMove={drag.move}
                onPointerUp={drag.end}
                onPointerCancel={drag.cancel}
              />
            ))}
          </div>
        );
      })}
    </div>
  );
}
