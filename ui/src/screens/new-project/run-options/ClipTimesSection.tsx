import { SwitchField } from "@/components/ui/form-section";
import type { ClipRange } from "@/lib/run-options";
import { JoinedSegments, TimeRangesEditor } from "../TimeRangesEditor";
import type { TimeRow } from "../time-ranges";
import type { SectionProps } from "./section-props";

/** Clip times the user names, cut exactly as written instead of looked for. */
export function ClipTimesSection({
  values,
  set,
  clipLimit,
  namedTimes,
  onNamedTimesChange,
  timesNote,
  rows,
  onRows,
  ranges,
  durationMs,
}: Omit<SectionProps, "choices"> & {
  clipLimit: number | null;
  namedTimes: boolean;
  /** `typed`: whether any clip time row holds text. */
  onNamedTimesChange: (on: boolean, typed: boolean) => void;
  timesNote: string | null;
  rows: TimeRow[];
  onRows: (rows: TimeRow[]) => void;
  /** The rows that parse. */
  ranges: ClipRange[];
  durationMs: number | null;
}) {
  const combined = values.combine_clip_ranges;
  return (
    <SwitchField
      label="Set the clip times myself"
      hint="Name the exact start and end of every clip, and QueskCut cuts those rather than looking for moments."
      checked={namedTimes}
      onChange={(on) =>
        onNamedTimesChange(
          on,
          rows.some((row) => row.start.trim() !== "" || row.end.trim() !== ""),
        )
      }
    >
      {namedTimes && (
        <div className="space-y-4">
          {timesNote && <p className="text-sm text-muted-foreground">{timesNote}</p>}
          <TimeRangesEditor rows={rows} onChange={onRows} maxClips={clipLimit} durationMs={durationMs} combined={combined} />
          <SwitchField
            label="Combine all time ranges into one clip"
            hint="Join all selected video segments into a single clip in chronological order, automatically removing the unwanted footage between them."
            checked={combined}
            onChange={(combine_clip_ranges) => set({ combine_clip_ranges })}
          >
            {combined && <JoinedSegments ranges={ranges} durationMs={durationMs} />}
          </SwitchField>
          <div className="text-sm">
            <p className="font-medium">Cut exactly as written</p>
            <p className="text-muted-foreground">
              {combined
                ? "The ends are not moved onto a nearby pause and nothing else is trimmed out. "
                : "In this order — the ends are not moved onto a nearby pause and nothing is trimmed out of the middle. "}
              That is why the clip length, the pace, the number of clips and anything to look for are greyed out: nothing reads
              them now.
            </p>
          </div>
        </div>
      )}
    </SwitchField>
  );
}
