// The ruler and the playhead over it and down the rows.
import { usePlayhead } from "../kit/use-playback";
import { TRACK_HEADER_PX } from "../model/timeline-view";
import { msToPx, pxToMs, rulerLabel, rulerStepMs } from "../model/timeline-zoom";

/** The ruler's ticks over the part in view. */
export function Ruler({ level, scrollLeft, widthPx }: { level: number; scrollLeft: number; widthPx: number }) {
  const step = rulerStepMs(level);
  const first = Math.floor(pxToMs(scrollLeft, level) / step) * step;
  const last = pxToMs(scrollLeft + widthPx, level);
  const ticks: number[] = [];
  for (let ms = first; ms <= last; ms += step) ticks.push(ms);
  return (
    <>
      {ticks.map((ms) => (
        <span
          key={ms}
          className="absolute top-0 h-full border-l border-muted-foreground/40 pl-1 text-[10px] leading-6 text-muted-foreground select-none"
          style={{ left: msToPx(ms, level) }}
        >
          {rulerLabel(ms, step)}
          <span
            className="absolute bottom-0 h-1.5 border-l border-muted-foreground/30"
            style={{ left: msToPx(step / 2, level) }}
          />
        </span>
      ))}
    </>
  );
}

// The parts that move with the playhead, drawn apart so that playing does not draw every row again.

export function PlayheadHandle({ level, lengthMs }: { level: number; lengthMs: number }) {
  const playhead = usePlayhead();
  return (
    <div
      role="slider"
      aria-label="Drag the playhead"
      aria-valuemin={0}
      aria-valuemax={Math.round(lengthMs)}
      aria-valuenow={Math.round(playhead)}
      title="Drag the playhead"
      className="absolute top-0 z-10 h-3 w-3 -translate-x-1/2 cursor-grab rounded-b-sm bg-red-500"
      style={{ left: msToPx(playhead, level) }}
    />
  );
}

export function PlayheadLine({ level }: { level: number }) {
  return (
    <div
      aria-hidden
      className="pointer-events-none absolute top-0 bottom-0 z-20 w-px bg-red-500"
      style={{ left: TRACK_HEADER_PX + msToPx(usePlayhead(), level) }}
    />
  );
}
