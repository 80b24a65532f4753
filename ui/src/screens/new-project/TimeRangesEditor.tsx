import { GripVerticalIcon, PlusIcon, XIcon } from "lucide-react";
import { type PointerEvent, type RefObject, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { formatClock, formatLongClock } from "@/lib/format";
import type { ClipRange } from "@/lib/run-options";
import { cn } from "@/lib/utils";
import { chartColour, RangeBar, RangesOverview, useRangeDrag } from "./RangesOverview";
import {
  dropPlace,
  emptyRowsText,
  judgeRow,
  mergeSegments,
  moveRow,
  nextRow,
  nounOf,
  parseClipTime,
  parseRow,
  playedLength,
  rowFromRange,
  rowsCount,
  type TimeRow,
} from "./time-ranges";

/** The width of the bar beside each row, which shows the whole recording. */
const ROW_TRACK_PX = 160;

/** Rewrites a time that parses in the one form every row shows. */
function tidy(text: string): string {
  const ms = parseClipTime(text);
  return ms === null ? text : formatLongClock(ms);
}

/**
 * A row dragged by its handle: the drop place follows the pointer over the
 * rows' middles, and on release the row moves there.
 */
function useRowReorder(list: RefObject<HTMLOListElement | null>, onDrop: (from: number, place: number) => void) {
  const [held, setHeld] = useState<{ from: number; place: number } | null>(null);
  const start = (event: PointerEvent, from: number) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const middles = () =>
      [...(list.current?.children ?? [])].map((row) => {
        const box = row.getBoundingClientRect();
        return box.top + box.height / 2;
      });
    let place = from;
    setHeld({ from, place });
    const move = (moved: globalThis.PointerEvent) => {
      place = dropPlace(middles(), moved.clientY);
      setHeld({ from, place });
    };
    const end = () => {
      setHeld(null);
      onDrop(from, place);
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
  };
  return { held, start };
}

export function TimeRangesEditor({
  rows,
  onChange,
  maxClips,
  durationMs,
  combined,
  disabled = false,
}: {
  rows: TimeRow[];
  onChange: (rows: TimeRow[]) => void;
  maxClips: number | null;
  durationMs: number | null;
  combined: boolean;
  disabled?: boolean;
}) {
  const noun = nounOf(combined);
  const atLimit = maxClips !== null && rows.length >= maxClips;
  const change = (index: number, row: TimeRow) => onChange(rows.map((was, at) => (at === index ? row : was)));
  const moveTo = (index: number, range: ClipRange) => change(index, rowFromRange(range));
  const ranges = rows.map(parseRow);
  const list = useRef<HTMLOListElement>(null);
  const reorder = useRowReorder(list, (from, place) => {
    const moved = moveRow(rows, from, place);
    if (moved !== rows) onChange([...moved]);
  });
  const rowDrag = useRangeDrag(durationMs, moveTo);

  return (
    <div data-slot="time-ranges" className="space-y-3">
      <RangesOverview
        ranges={ranges}
        durationMs={durationMs}
        combined={combined}
        disabled={disabled}
        noun={noun}
        onMove={moveTo}
      />
      {rows.length === 0 && <p className="text-sm text-muted-foreground">{emptyRowsText(combined)}</p>}
      <ol ref={list} className="space-y-2">
        {rows.map((row, index) => {
          const range = ranges[index];
          const judgement = judgeRow(rows, index, durationMs, combined);
          const place = `${noun} ${index + 1}`;
          const dropping = reorder.held !== null && reorder.held.place === index && reorder.held.from !== index;
          return (
            <li
              key={index}
              className={cn(
                "rounded-md border p-3",
                reorder.held?.from === index && "opacity-60",
                dropping && "border-t-2 border-t-primary",
              )}
            >
              <div className="flex flex-wrap items-center gap-2 text-sm">
                {rows.length > 1 && (
                  <span
                    role="button"
                    aria-label={`Move ${place}`}
                    className="cursor-grab touch-none text-muted-foreground"
                    onPointerDown={(event) => !disabled && reorder.start(event, index)}
                  >
                    <GripVerticalIcon aria-hidden="true" className="size-4" />
                  </span>
                )}
                <span className="w-6 text-muted-foreground tabular-nums">{index + 1}</span>
                {(["start", "end"] as const).map((bound) => (
                  <label key={bound} className="flex items-center gap-2">
                    <span className="text-muted-foreground">{bound === "start" ? "Start" : "End"}</span>
                    <Input
                      aria-label={`${bound === "start" ? "Start" : "End"} of ${place}`}
                      className="w-28 tabular-nums"
                      placeholder={bound === "start" ? "00:00:15" : "00:00:45"}
                      value={row[bound]}
                      disabled={disabled}
                      onChange={(event) => change(index, { ...row, [bound]: event.target.value })}
                      onBlur={() => {
                        const tidied = tidy(row[bound]);
                        if (tidied !== row[bound]) change(index, { ...row, [bound]: tidied });
                      }}
                    />
                  </label>
                ))}
                {range && (
                  <span className="text-muted-foreground tabular-nums">{formatClock(playedLength(range, durationMs))}</span>
                )}
                {range && durationMs !== null && (
                  <div data-slot="row-track" className="relative h-6 rounded-sm bg-muted" style={{ width: ROW_TRACK_PX }}>
                    <RangeBar
                      index={index}
                      range={range}
                      label={`the bar of ${place}`}
                      msPerPixel={durationMs / ROW_TRACK_PX}
                      durationMs={durationMs}
                      disabled={disabled}
                      onDrag={(event, part) => rowDrag.start(event, index, range, part, durationMs / ROW_TRACK_PX)}
                      onMove={(moved) => moveTo(index, moved)}
                    />
                  </div>
                )}
                <Button
                  size="icon-sm"
                  variant="ghost"
                  className="ml-auto"
                  aria-label={`Remove ${place}`}
                  disabled={disabled}
                  onClick={() => onChange(rows.filter((_, at) => at !== index))}
                >
                  <XIcon />
                </Button>
              </div>
              {judgement && (
                <p className={cn("mt-1 text-xs", judgement.blocks ? "text-destructive" : "text-muted-foreground")}>
                  {judgement.message}
                </p>
              )}
            </li>
          );
        })}
      </ol>
      <div className="flex flex-wrap items-center gap-3">
        <Button
          size="sm"
          variant="outline"
          disabled={disabled || atLimit}
          onClick={() => onChange([...rows, nextRow(rows, durationMs)])}
        >
          <PlusIcon />
          Add a {noun}
        </Button>
        <span className="text-xs text-muted-foreground tabular-nums">{rowsCount(rows, durationMs, combined)}</span>
      </div>
      {atLimit && (
        <p className="text-xs text-muted-foreground">
          This edition allows up to {maxClips} {noun}s per project.
        </p>
      )}
    </div>
  );
}

/** How the named ranges play when they are joined into one clip. */
export function JoinedSegments({ ranges, durationMs }: { ranges: ClipRange[]; durationMs: number | null }) {
  const segments = mergeSegments(ranges, durationMs);
  if (segments.length === 0) return null;
  const total = segments.reduce((sum, segment) => sum + segment.end_ms - segment.start_ms, 0);
  return (
    <div data-slot="joined-segments" className="space-y-2 rounded-md bg-muted/60 p-3 text-sm">
      <p className="font-medium">Plays as one clip</p>
      <p className="text-muted-foreground">1 combined clip · {formatClock(total)}</p>
      <div data-slot="joined-bar" aria-hidden="true" className="flex h-2 gap-0.5 overflow-hidden rounded-full">
        {segments.map((segment, index) => (
          <span key={segment.start_ms} style={{ flexGrow: segment.end_ms - segment.start_ms, background: chartColour(index) }} />
        ))}
      </div>
      <ol className="space-y-1 tabular-nums">
        {segments.map((segment) => (
          <li key={segment.start_ms} className="flex justify-between gap-4">
            <span>
              {formatLongClock(segment.start_ms)} → {formatLongClock(segment.end_ms)}
            </span>
            <span className="text-muted-foreground">{formatClock(segment.end_ms - segment.start_ms)}</span>
          </li>
        ))}
      </ol>
      <p className="text-xs text-muted-foreground">A hard cut at each join. The footage between segments is left out.</p>
    </div>
  );
}
