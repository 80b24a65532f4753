import { MinusIcon, PlusIcon } from "lucide-react";
import { type KeyboardEvent, type PointerEvent, useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { formatLongClock } from "@/lib/format";
import type { ClipRange } from "@/lib/run-options";
import { cn } from "@/lib/utils";
import {
  barBox,
  keyStepMs,
  MAX_ZOOM,
  MIN_ZOOM,
  moveRange,
  overviewCount,
  overviewLine,
  type RangePart,
  ticksFor,
  zoomIn,
  zoomOut,
} from "./time-ranges";

const FALLBACK_WIDTH_PX = 600;
const CHART_COLOURS = 8;

export const chartColour = (index: number) => `var(--chart-${(index % CHART_COLOURS) + 1})`;

/** The width an element shows, kept up to date while it is resized. */
function useShownWidth() {
  const element = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(FALLBACK_WIDTH_PX);
  useEffect(() => {
    const shown = element.current;
    if (!shown || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(shown.clientWidth || FALLBACK_WIDTH_PX));
    observer.observe(shown);
    return () => observer.disconnect();
  }, []);
  return { element, width };
}

export interface Dragged {
  index: number;
  range: ClipRange;
}

/**
 * Dragging a part of a range: the pointer's movement times `msPerPixel` moves it,
 * and each move is reported as the range it gives; `dragged` holds it meanwhile.
 */
export function useRangeDrag(durationMs: number | null, onMove: (index: number, range: ClipRange) => void) {
  const [dragged, setDragged] = useState<Dragged | null>(null);
  const start = (event: PointerEvent, index: number, range: ClipRange, part: RangePart, msPerPixel: number) => {
    if (durationMs === null || event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const fromX = event.clientX;
    const move = (moved: globalThis.PointerEvent) => {
      const next = moveRange(range, part, (moved.clientX - fromX) * msPerPixel, durationMs);
      setDragged({ index, range: next });
      onMove(index, next);
    };
    const end = () => {
      setDragged(null);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
  };
  return { dragged, start };
}

/** A range's bar with a grip at each end, moved by the pointer or, on a grip, by the arrow keys. */
export function RangeBar({
  index,
  range,
  label,
  msPerPixel,
  durationMs,
  disabled,
  onDrag,
  onMove,
}: {
  index: number;
  range: ClipRange;
  label: string;
  msPerPixel: number;
  durationMs: number;
  disabled: boolean;
  onDrag: (event: PointerEvent, part: RangePart) => void;
  onMove: (range: ClipRange) => void;
}) {
  const { left, width } = barBox(range, msPerPixel);
  const onKeyDown = (part: RangePart) => (event: KeyboardEvent) => {
    const step = keyStepMs(event.key, event.shiftKey);
    if (step === null || disabled) return;
    event.preventDefault();
    onMove(moveRange(range, part, step, durationMs));
  };
  const grip = (part: "start" | "end") => (
    <span
      role="slider"
      tabIndex={disabled ? -1 : 0}
      aria-label={`${part === "start" ? "Start" : "End"} of ${label}`}
      aria-valuemin={0}
      aria-valuemax={durationMs}
      aria-valuenow={part === "start" ? range.start_ms : range.end_ms}
      aria-valuetext={formatLongClock(part === "start" ? range.start_ms : range.end_ms)}
      onPointerDown={(event) => !disabled && onDrag(event, part)}
      onKeyDown={onKeyDown(part)}
      className={cn(
        "absolute inset-y-0 w-2 cursor-ew-resize rounded-sm bg-foreground/40 outline-none focus-visible:ring-2 focus-visible:ring-ring",
        part === "start" ? "left-0" : "right-0",
      )}
    />
  );
  return (
    <div
      data-slot="range-bar"
      className="absolute inset-y-1 cursor-grab rounded-sm text-[10px] font-semibold text-white"
      style={{ left, width, background: chartColour(index) }}
      onPointerDown={(event) => !disabled && onDrag(event, "bar")}
    >
      <span className="pointer-events-none absolute inset-0 flex items-center justify-center">{index + 1}</span>
      {grip("start")}
      {grip("end")}
    </div>
  );
}

/** The recording along a line, with a tick scale and a numbered bar per range that parses. */
export function RangesOverview({
  ranges,
  durationMs,
  combined,
  disabled,
  noun,
  onMove,
}: {
  /** Per row: its range, or null when the row does not parse. */
  ranges: (ClipRange | null)[];
  durationMs: number | null;
  combined: boolean;
  disabled: boolean;
  noun: string;
  onMove: (index: number, range: ClipRange) => void;
}) {
  const [zoom, setZoom] = useState(MIN_ZOOM);
  const [scrolled, setScrolled] = useState(0);
  const { element, width } = useShownWidth();
  const { dragged, start } = useRangeDrag(durationMs, onMove);
  const parsed = ranges.filter((range): range is ClipRange => range !== null);
  const trackWidth = width * zoom;
  const msPerPixel = durationMs === null ? null : durationMs / trackWidth;

  return (
    <div data-slot="ranges-overview" className="space-y-2 rounded-md border p-3">
      <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
        <p>
          <span className="font-medium">Timeline overview</span>{" "}
          <span className="text-muted-foreground">{overviewCount(parsed, combined)}</span>
        </p>
        <div className="flex items-center gap-1">
          <Button
            size="icon-sm"
            variant="ghost"
            aria-label="Zoom out"
            disabled={zoom <= MIN_ZOOM}
            onClick={() => setZoom(zoomOut)}
          >
            <MinusIcon />
          </Button>
          <Button size="icon-sm" variant="ghost" aria-label="Zoom in" disabled={zoom >= MAX_ZOOM} onClick={() => setZoom(zoomIn)}>
            <PlusIcon />
          </Button>
          <Button size="sm" variant="ghost" disabled={zoom === MIN_ZOOM} onClick={() => setZoom(MIN_ZOOM)}>
            Fit
          </Button>
        </div>
      </div>
      <div ref={element} className="overflow-x-auto" onScroll={(event) => setScrolled(event.currentTarget.scrollLeft)}>
        {msPerPixel === null || durationMs === null ? (
          <div data-slot="overview-placeholder" className="h-14 animate-pulse rounded-sm bg-muted" />
        ) : (
          <div className="relative h-14" style={{ width: trackWidth }}>
            {ticksFor(durationMs, msPerPixel, scrolled, width).map((tick) => (
              <span
                key={tick.ms}
                data-slot="tick"
                className="absolute top-0 h-full border-l border-border pl-1 text-[10px] text-muted-foreground"
                style={{ left: tick.x }}
              >
                {tick.label}
              </span>
            ))}
            <div className="absolute inset-x-0 top-4 bottom-0">
              {ranges.map(
                (range, index) =>
                  range && (
                    <RangeBar
                      key={index}
                      index={index}
                      range={range}
                      label={`${noun} ${index + 1}`}
                      msPerPixel={msPerPixel}
                      durationMs={durationMs}
                      disabled={disabled}
                      onDrag={(event, part) => start(event, index, range, part, msPerPixel)}
                      onMove={(moved) => onMove(index, moved)}
                    />
                  ),
              )}
            </div>
          </div>
        )}
      </div>
      {dragged && (
        <p role="status" className="text-xs font-medium tabular-nums">
          {formatLongClock(dragged.range.start_ms)} → {formatLongClock(dragged.range.end_ms)}
        </p>
      )}
      <p className="text-xs text-muted-foreground tabular-nums">{overviewLine(parsed, durationMs, combined)}</p>
    </div>
  );
}
