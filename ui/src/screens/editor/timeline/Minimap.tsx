// "The whole clip": a thin bar showing the part of the clip in view; a press or a drag centres the view there.
import { type PointerEvent as ReactPointerEvent, useRef } from "react";
import { centredScroll, minimapTime, visibleShare } from "./minimap-model";
import { timelineWidthPx } from "../model/timeline-zoom";

interface Props {
  level: number;
  lengthMs: number;
  scroll: { left: number; width: number };
  /** Scrolls the tracks to this many pixels from their start. */
  scrollTo: (leftPx: number) => void;
}

export function Minimap({ level, lengthMs, scroll, scrollTo }: Props) {
  const dragging = useRef(false);
  const share = visibleShare(scroll.left, scroll.width, timelineWidthPx(lengthMs, level));

  const centre = (event: ReactPointerEvent<HTMLElement>) => {
    const bar = event.currentTarget.getBoundingClientRect();
    const ms = minimapTime((event.clientX - bar.left) / bar.width, lengthMs);
    scrollTo(centredScroll(ms, level, scroll.width));
  };

  return (
    <div
      role="scrollbar"
      aria-label="The whole clip"
      aria-orientation="horizontal"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(share.start * 100)}
      className="relative h-2 cursor-pointer border-b bg-muted/40"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        dragging.current = true;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        centre(event);
      }}
      onPointerMove={(event) => dragging.current && centre(event)}
      onPointerUp={() => {
        dragging.current = false;
      }}
    >
      <div
        aria-hidden
        className="absolute top-0 bottom-0 rounded-sm bg-primary/40"
        style={{ left: `${share.start * 100}%`, width: `${share.size * 100}%` }}
      />
    </div>
  );
}
