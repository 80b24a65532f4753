import { PlusIcon, XIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { formatClock, formatLongClock } from "@/lib/format";
import type { ClipRange } from "@/lib/run-options";
import { cn } from "@/lib/utils";
import { judgeRow, mergeSegments, nextRow, parseClipTime, parseRow, playedLength, type TimeRow } from "./time-ranges";

const nounOf = (combined: boolean) => (combined ? "segment" : "clip");

/** Rewrites a time that parses in the one form every row shows. */
function tidy(text: string): string {
  const ms = parseClipTime(text);
  return ms === null ? text : formatLongClock(ms);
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

  return (
    <div data-slot="time-ranges" className="space-y-3">
      <ol className="space-y-2">
        {rows.map((row, index) => {
          const range = parseRow(row);
          const judgement = judgeRow(rows, index, durationMs, combined);
          const place = `${noun} ${index + 1}`;
          return (
            <li key={index} className="rounded-md border p-3">
              <div className="flex flex-wrap items-center gap-2 text-sm">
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
      <Button
        size="sm"
        variant="outline"
        disabled={disabled || atLimit}
        onClick={() => onChange([...rows, nextRow(rows, durationMs)])}
      >
        <PlusIcon />
        Add a {noun}
      </Button>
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
