// The Captions row: one item per phrase, moved whole or by its edges under the caption timing rules.
import type { PointerEvent as ReactPointerEvent } from "react";
import { cn } from "@/lib/utils";
import { useCommands } from "../kit/commands-context";
import type { TrackName } from "../model/tracks";
import {
  captionRangeAfterEdgeMove,
  captionRangeAfterMove,
  moveAsEdit,
  moveCaptionEdge,
  moveCaptions,
} from "../model/caption-moves";
import { formatTimecode } from "../model/timecode";
import { useEditor } from "../kit/EditorContext";
import { EdgeGrips, pressOf, TrackRow, useDraggable, useLanes } from "./TrackRow";
import { phraseId } from "../model/timeline-view";
import { type Grip } from "../model/timeline-drag";
import { itemWidthPx, msToPx } from "../model/timeline-zoom";

const EDGES = { start: "Move where this caption starts", end: "Move where this caption ends" } as const;

export function CaptionsRow({ tracks }: { tracks: readonly TrackName[] }) {
  const { store } = useEditor();
  const { apple } = useCommands();
  const lanes = useLanes();
  const draggable = useDraggable("captions");
  const { level, snapshot, drag, lengthMs } = lanes;
  if (!tracks.includes("captions")) return null;
  const { phrases } = snapshot.view.captions;
  const context = { frameRate: snapshot.view.source.frameRate, durationMs: lengthMs };
  const active = drag.drag;
  const handle = active?.handle.kind === "caption" ? active.handle : null;

  const rangeOf = (index: number) => {
    if (!active || handle?.phrase !== index) return phrases[index].range;
    return (
      (handle.grip === "whole"
        ? captionRangeAfterMove(phrases, index, active.byMs, context)
        : captionRangeAfterEdgeMove(phrases, index, handle.grip, active.byMs)) ?? phrases[index].range
    );
  };

  const grab = (event: ReactPointerEvent, index: number, grip: Grip) => {
    event.stopPropagation();
    const words = phrases[index].words;
    // Only edges move a phrase without words.
    if (!lanes.pressItem(phraseId(index), pressOf(event, apple)) || !draggable || (grip === "whole" && words.length === 0))
      return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const { range } = phrases[index];
    drag.start(event, {
      handle: { kind: "caption", phrase: index, grip },
      edges: grip === "whole" ? [range.start, range.end] : [grip === "start" ? range.start : range.end],
      dragged: { kind: "caption", phrase: index },
      release: ({ byMs }) => {
        if (grip === "whole") {
          const move = moveCaptions(phrases, [index], byMs, context);
          if (move) store.run(moveAsEdit(move, "moving a caption"));
          return;
        }
        const timing = moveCaptionEdge(phrases, index, grip, byMs);
        if (timing) store.run({ kind: "wordTiming", ...timing });
      },
    });
  };

  const shown = handle && rangeOf(handle.phrase);
  return (
    <TrackRow track="captions">
      {phrases.map((phrase, index) => {
        const range = rangeOf(index);
        if (!lanes.drawn(range)) return null;
        const text = phrase.words.map((word) => word.text).join(" ");
        const selected = lanes.isSelected(phraseId(index));
        const single = phrase.words.length === 1;
        return (
          <div
            key={index}
            role="listitem"
            aria-label={text}
            title={text}
            {...(phrase.words.length > 0 && {
              "data-target-kind": single ? "word" : "words",
              "data-target-phrase": index,
              "data-target-word": 0,
              "data-target-to-word": phrase.words.length - 1,
            })}
            data-selected={selected || undefined}
            className={cn(
              "absolute top-0.5 bottom-0.5 overflow-hidden rounded-sm border border-yellow-700 bg-yellow-500/40 text-[10px] leading-5",
              draggable && "cursor-grab",
              selected && "ring-2 ring-amber-400",
            )}
            style={{ left: msToPx(range.start, level), width: itemWidthPx(range, level) }}
            onPointerDown={(event) => grab(event, index, "whole")}
          >
            <span className="pointer-events-none truncate px-2 whitespace-pre select-none">{text}</span>
            <EdgeGrips labels={EDGES} onGrab={(event, grip) => grab(event, index, grip)} />
          </div>
        );
      })}
      {shown && (
        <div
          role="status"
          className="pointer-events-none absolute -top-5 z-30 rounded bg-foreground px-1.5 py-0.5 font-mono text-[11px] whitespace-nowrap text-background"
          style={{ left: msToPx(shown.start, level) }}
        >
          {formatTimecode(shown.start, context.frameRate)} – {formatTimecode(shown.end, context.frameRate)}
        </div>
      )}
    </TrackRow>
  );
}
