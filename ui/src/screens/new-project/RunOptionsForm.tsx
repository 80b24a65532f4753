import { useEffect, useEffectEvent, useState } from "react";
import {
  type ClipCountInputs,
  clipCountProblem,
  clipCountToStore,
  derivedClipCount,
  type RunOptionsChoices,
  type RunOptionsFormValues,
} from "@/lib/run-options";
import { CaptionLookSection } from "./run-options/CaptionLookSection";
import { ClipCountSection } from "./run-options/ClipCountSection";
import { ClipTimesSection } from "./run-options/ClipTimesSection";
import { ContentSection } from "./run-options/ContentSection";
import { FramingSection } from "./run-options/FramingSection";
import { LookForSection, type Suggest } from "./run-options/LookForSection";
import { SpeechSection } from "./run-options/SpeechSection";
import { parsedRanges, rangesAreValid, rowFromRange, sameRanges, type TimeRow } from "./time-ranges";

export interface RunOptionsFormProps {
  /** Whether the online service may be asked to read the transcript; true unless told. */
  cloudAi?: boolean;
  /** The most clips one project may ask for; null for no limit. */
  clipLimit: number | null;
  choices: RunOptionsChoices;
  values: RunOptionsFormValues;
  onChange: (values: RunOptionsFormValues) => void;
  /** Why the preset was set from the recording, while it still stands. */
  presetNote?: string | null;
  timesNote: string | null;
  namedTimes: boolean;
  /** `typed`: whether any clip time row holds text. */
  onNamedTimesChange: (on: boolean, typed: boolean) => void;
  onPresetPicked?: (preset: string) => void;
  onBrandKitPicked: (kit: number | null) => void;
  /** Given only where the service suggests what to look for. */
  onSuggest?: Suggest;
  durationMs: number | null;
  onBlockedChange: (blocked: boolean) => void;
  submitting: boolean;
}

/** Every run option of a new project, section by section. Keeps only its editing state: the clip time rows, the typed count and whether a suggestion is being asked for. */
export function RunOptionsForm({
  cloudAi = true,
  clipLimit,
  choices,
  values,
  onChange,
  presetNote,
  timesNote,
  namedTimes,
  onNamedTimesChange,
  onPresetPicked,
  onBrandKitPicked,
  onSuggest,
  durationMs,
  onBlockedChange,
  submitting,
}: RunOptionsFormProps) {
  const [rows, setRows] = useState<TimeRow[]>(() => values.clip_ranges.map(rowFromRange));
  const [typed, setTyped] = useState(() => String(values.clip_count));

  const ranges = parsedRanges(rows);
  const timesInForce = namedTimes && ranges.length > 0;
  const combined = values.combine_clip_ranges;
  const countInputs: ClipCountInputs = {
    timesInForce,
    combined,
    parsedRanges: ranges.length,
    clipLength: values.clip_length,
    typed,
    current: values.clip_count,
  };
  const count = derivedClipCount(countInputs);
  const countProblem = clipCountProblem(count, clipLimit);
  const blocked = countProblem !== null || (namedTimes && !rangesAreValid(rows, durationMs));

  useEffect(() => {
    onBlockedChange(blocked);
  }, [blocked, onBlockedChange]);

  // Only these edits move the ranges and the count; the rest of `values` is read as it stands.
  const writeRangesAndCount = useEffectEvent(() => {
    const clip_ranges = namedTimes ? ranges : [];
    const clip_count = clipCountToStore(countInputs);
    if (values.clip_count === clip_count && sameRanges(values.clip_ranges, clip_ranges)) return;
    onChange({ ...values, clip_ranges, clip_count });
  });
  useEffect(() => writeRangesAndCount(), [rows, typed, values.clip_length, combined, namedTimes]);

  const set = (changes: Partial<RunOptionsFormValues>) => onChange({ ...values, ...changes });
  const section = { values, choices, set };

  return (
    <div data-slot="run-options-form" className="space-y-5">
      {cloudAi && <LookForSection values={values} set={set} timesInForce={timesInForce} onSuggest={onSuggest} />}
      <ContentSection {...section} presetNote={presetNote} onPresetPicked={onPresetPicked} />
      <ClipCountSection
        {...section}
        clipLimit={clipLimit}
        timesInForce={timesInForce}
        count={count}
        typed={typed}
        onTyped={setTyped}
        problem={countProblem}
      />
      <ClipTimesSection
        values={values}
        set={set}
        clipLimit={clipLimit}
        namedTimes={namedTimes}
        onNamedTimesChange={onNamedTimesChange}
        timesNote={timesNote}
        rows={rows}
        onRows={setRows}
        ranges={ranges}
        durationMs={durationMs}
      />
      <FramingSection {...section} />
      <SpeechSection {...section} submitting={submitting} />
      <CaptionLookSection {...section} onBrandKitPicked={onBrandKitPicked} />
    </div>
  );
}
