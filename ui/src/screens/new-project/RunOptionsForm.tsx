import { RotateCcwIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { CaptionFrame, CaptionPreview } from "@/components/caption-preview";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import { BRAND_SCALE_BOUNDS, brandOutlineTooClose, captionStyleHint, captionStyleLabel } from "@/lib/caption-styles";
import {
  AUTOMATIC_HINT,
  AUTOMATIC_LABEL,
  AUTOMATIC_LAYOUTS,
  CLIP_LENGTHS,
  type ClipCountInputs,
  captionBrand,
  changePreset,
  clipCountProblem,
  clipCountToStore,
  derivedClipCount,
  FULL_LENGTH,
  LANGUAGES,
  LAYOUTS,
  PACES,
  PANE_LAYOUTS,
  PRESETS,
  type RunOptionsChoices,
  type RunOptionsFormValues,
  SHAPES,
  setTranscription,
} from "@/lib/run-options";
import { cn } from "@/lib/utils";
import { ChoiceCards, FormSection, SwitchField, ToggleCards } from "./form-parts";
import { JoinedSegments, TimeRangesEditor } from "./TimeRangesEditor";
import { parsedRanges, rangesAreValid, rowFromRange, sameRanges, type TimeRow } from "./time-ranges";

const AUTOMATIC = "automatic";
const WORK_IT_OUT = "work-it-out";
const NO_KIT = "none";

/** The colours a caption shows while the brand leaves them to the template. */
const UNSET_COLOURS = { brand_highlight: "#facc15", brand_text: "#ffffff", brand_outline: "#000000" } as const;
type BrandColour = keyof typeof UNSET_COLOURS;

const SCALE = { ...BRAND_SCALE_BOUNDS, step: 0.05 };

/** The words of the caption style samples; the second is the one being spoken. */
const SAMPLE_WORDS = ["The quick brown", "fox"];
const SAMPLE_WIDTH = 96;

/** The table's entries for the offered values, in the order they are offered. */
const offered = <T extends { value: string }>(table: readonly T[], values: readonly string[]) =>
  values.flatMap((value) => table.filter((choice) => choice.value === value));

function countNote(timesInForce: boolean, combined: boolean, full: boolean, limit: number | null): string {
  if (timesInForce && combined) return "One clip, joined from every range you named.";
  if (timesInForce) return "One per range you named.";
  if (full) return "One: the whole recording, start to finish.";
  if (limit === null) {
    return "No per-project clip limit. QueskCut will pick as many suitable moments as the recording allows, up to the number you choose.";
  }
  return "QueskCut will pick the best moments based on your settings.";
}

function captionSectionHint(transcribe: boolean, captions: boolean): string {
  if (!transcribe) return "Transcription is off, so there are no captions to style.";
  if (!captions) return "Captions are off, so none will be drawn. The look is kept for when they are turned back on.";
  return "How should the captions look?";
}

function captionStyleEntry(name: string) {
  const label = captionStyleLabel(name);
  const hint = captionStyleHint(name);
  return { value: name, label: hint === null ? label : `${label} — ${hint}` };
}

export interface RunOptionsFormProps {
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
  durationMs: number | null;
  onBlockedChange: (blocked: boolean) => void;
  submitting: boolean;
}

/** Every run option of a new project. Keeps only its editing state: the clip time rows and the typed count. */
export function RunOptionsForm({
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
  durationMs,
  onBlockedChange,
  submitting,
}: RunOptionsFormProps) {
  const [rows, setRows] = useState<TimeRow[]>(() => values.clip_ranges.map(rowFromRange));
  const [typed, setTyped] = useState(() => String(values.clip_count));

  const ranges = parsedRanges(rows);
  const timesInForce = namedTimes && ranges.length > 0;
  const full = values.clip_length === FULL_LENGTH;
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

  useEffect(() => {
    const clip_ranges = namedTimes ? ranges : [];
    const clip_count = clipCountToStore(countInputs);
    if (values.clip_count === clip_count && sameRanges(values.clip_ranges, clip_ranges)) return;
    onChange({ ...values, clip_ranges, clip_count });
    // Only these edits move the ranges and the count; the rest of `values` is read as it stands.
  }, [rows, typed, values.clip_length, combined, namedTimes]);

  const set = (changes: Partial<RunOptionsFormValues>) => onChange({ ...values, ...changes });
  const { transcribe, captions } = values;

  const allowedLayouts = values.allowed_layouts ?? [...AUTOMATIC_LAYOUTS];
  const layoutsInPlay = values.layout === null ? allowedLayouts : [values.layout];
  const panesInPlay = layoutsInPlay.some((layout) => (PANE_LAYOUTS as readonly string[]).includes(layout));
  const lastAutomaticLayout = allowedLayouts.length === 1;

  const toggleAutomaticLayout = (layout: string, on: boolean) => {
    const next = AUTOMATIC_LAYOUTS.filter((each) => (each === layout ? on : allowedLayouts.includes(each)));
    set({ allowed_layouts: next.length === AUTOMATIC_LAYOUTS.length ? null : next });
  };

  const colour = (member: BrandColour, label: string) => {
    const chosen = values[member];
    return (
      <div key={member} className="flex items-center gap-2">
        <label className="flex items-center gap-2 text-sm">
          <input
            type="color"
            aria-label={label}
            className="h-8 w-10 cursor-pointer rounded border bg-transparent disabled:cursor-not-allowed"
            value={chosen ?? UNSET_COLOURS[member]}
            disabled={!captions}
            onChange={(event) => set({ [member]: event.target.value })}
          />
          {label}
        </label>
        {chosen !== null && (
          <Button
            size="icon-sm"
            variant="ghost"
            title="Use the template’s own"
            aria-label={`${label}: use the template’s own`}
            disabled={!captions}
            onClick={() => set({ [member]: null })}
          >
            <RotateCcwIcon />
          </Button>
        )}
      </div>
    );
  };

  const kits = choices.brand_kits ?? [];
  const brand = captionBrand(values);

  return (
    <div data-slot="run-options-form" className="space-y-5">
      <FormSection
        title="Content type"
        hint={
          presetNote
            ? `Set from the recording — ${presetNote}.\nChange it if that is wrong.`
            : transcribe
              ? "What kind of recording this is."
              : "What kind of recording this is. With transcription off it decides how clips are framed, not how they are chosen."
        }
      >
        <ChoiceCards
          label="Content type"
          choices={offered(PRESETS, choices.presets)}
          value={values.preset}
          onChange={(preset) => {
            onPresetPicked?.(preset);
            onChange(changePreset(values, preset));
          }}
        />
      </FormSection>

      <SwitchField
        label="Look for the subject on screen"
        hint="Lets clips be chosen for what is happening in the picture — who is on screen, how much of it they fill, and whether they are in focus. Worth turning off only for footage with nobody in it, such as a screen recording, where it finds nothing and costs the same."
        checked={values.subject_tracking}
        onChange={(subject_tracking) => set({ subject_tracking })}
      />

      <FormSection title="Pace" hint="How intense should the clips feel?" disabled={timesInForce}>
        <ChoiceCards label="Pace" choices={PACES} value={values.pace} disabled={timesInForce} onChange={(pace) => set({ pace })} />
      </FormSection>

      <FormSection title="Clip length" hint="Target length for each clip." disabled={timesInForce}>
        <ChoiceCards
          label="Clip length"
          choices={offered(CLIP_LENGTHS, choices.clip_lengths)}
          value={values.clip_length}
          disabled={timesInForce}
          onChange={(clip_length) => set({ clip_length })}
        />
      </FormSection>

      <FormSection title="Clips to produce" hint="How many clips should QueskCut make?" disabled={full || timesInForce}>
        <input
          type="number"
          aria-label="Clips to produce"
          min={1}
          max={clipLimit ?? undefined}
          step={1}
          className="h-9 w-24 rounded-md border border-input bg-transparent px-3 text-sm shadow-xs disabled:opacity-50"
          value={full || timesInForce ? String(count) : typed}
          disabled={full || timesInForce}
          onChange={(event) => setTyped(event.target.value)}
        />
        <p className="text-sm text-muted-foreground">{countNote(timesInForce, combined, full, clipLimit)}</p>
        {full && !timesInForce && (
          <p className="text-sm text-muted-foreground">
            One clip: the whole recording from beginning to end, uncut. The pace, the number of clips and anything you asked to find
            have nothing to act on and are left alone.
          </p>
        )}
        {countProblem && (
          <p role="alert" className="text-sm text-destructive">
            {countProblem}
          </p>
        )}
      </FormSection>

      <SwitchField
        label="Set the clip times myself"
        hint="Name the exact start and end of every clip, and QueskCut cuts those rather than looking for moments."
        checked={namedTimes}
        onChange={(on) => onNamedTimesChange(on, rows.some((row) => row.start.trim() !== "" || row.end.trim() !== ""))}
      >
        {namedTimes && (
          <div className="space-y-4">
            {timesNote && <p className="text-sm text-muted-foreground">{timesNote}</p>}
            <TimeRangesEditor rows={rows} onChange={setRows} maxClips={clipLimit} durationMs={durationMs} combined={combined} />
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

      <FormSection title="Shapes" hint="Each clip is rendered in every shape you pick.">
        <ToggleCards
          label="Shapes"
          choices={offered(SHAPES, choices.shapes).map((shape) => ({ ...shape, extra: shape.value }))}
          chosen={values.aspect_ratios}
          locked={() => values.aspect_ratios.length === 1}
          onToggle={(shape, on) =>
            set({ aspect_ratios: on ? [...values.aspect_ratios, shape] : values.aspect_ratios.filter((each) => each !== shape) })
          }
        />
      </FormSection>

      <FormSection
        title="Layout"
        hint={
          "Left automatic, each clip is framed by what turned out to be in it — a lone speaker followed, a pair given a pane each, a game cropped to the action. Choose one and the whole run is framed that way.\n" +
          "A clip that cannot be framed the way you asked is framed the way it can be, and says why on the clip."
        }
      >
        <ChoiceCards
          label="Layout"
          choices={[
            { value: AUTOMATIC, label: AUTOMATIC_LABEL, hint: AUTOMATIC_HINT },
            ...offered(LAYOUTS, choices.layouts).map((layout) => ({
              ...layout,
              extra: layout.needs && `Needs ${layout.needs}`,
            })),
          ]}
          value={values.layout ?? AUTOMATIC}
          onChange={(layout) => set({ layout: layout === AUTOMATIC ? null : layout })}
        />
      </FormSection>

      {values.layout === null && (
        <FormSection title="Applicable auto layout" hint="Which layouts Automatic may choose from for each clip.">
          <p className="text-sm text-muted-foreground">
            Screen share, Gameplay, Action, whole frame below and Whole frame, bars are never chosen automatically. Choose one as the
            layout to frame every clip that way.
          </p>
          <ToggleCards
            label="Applicable auto layout"
            choices={LAYOUTS.filter((layout) => (AUTOMATIC_LAYOUTS as readonly string[]).includes(layout.value))}
            chosen={allowedLayouts}
            locked={() => lastAutomaticLayout}
            onToggle={toggleAutomaticLayout}
          />
          {lastAutomaticLayout && <p className="text-sm text-muted-foreground">Automatic needs at least one layout to choose from.</p>}
        </FormSection>
      )}

      {panesInPlay && (
        <SwitchField
          label="Pin the first speaker"
          hint="Whoever speaks first takes the top pane when clips are given a pane each or a grid. Off, the panes read left to right, as people sit."
          checked={values.pin_first_speaker}
          onChange={(pin_first_speaker) => set({ pin_first_speaker })}
        />
      )}

      <SwitchField
        label="Transcribe the speech"
        hint="Transcribe speech on this computer for captions. When off, clips are found from the picture and sound without reading the words."
        checked={transcribe}
        disabled={submitting}
        onChange={(on) => onChange(setTranscription(values, on))}
      />

      <FormSection
        title="Spoken language"
        hint="What language is being spoken?"
        disabled={!transcribe}
      >
        <Select
          value={values.language ?? WORK_IT_OUT}
          disabled={!transcribe || submitting}
          onValueChange={(picked) => {
            const language = picked === WORK_IT_OUT ? null : picked;
            set({ language, translate: values.translate.filter((code) => code !== language) });
          }}
        >
          <SelectTrigger className="w-56" aria-label="Spoken language">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={WORK_IT_OUT}>Work it out</SelectItem>
            {offered(LANGUAGES, choices.languages).map((language) => (
              <SelectItem key={language.value} value={language.value} disabled={choices.english_only && language.value !== "en"}>
                {language.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <p className="text-sm text-muted-foreground">
          {choices.english_only
            ? "This installation transcribes English only. Leave it unset and the model works it out."
            : "Leave it to the model unless it is guessing wrong."}
        </p>
      </FormSection>

      <SwitchField
        label="Burn captions into the clips"
        hint="On for almost everything: most clips are watched with the sound off. Turning it off renders clips with nothing written over the picture — the words are still worked out and kept with each clip, so nothing has to be transcribed again to draw them later."
        checked={captions}
        disabled={!transcribe || submitting}
        onChange={(on) => set({ captions: on })}
      />

      {kits.length > 0 && (
        <FormSection title="Brand kit" hint="Its colours, watermark and music are copied onto this project when it is made.">
          <Select
            value={values.brand_kit_id === null ? NO_KIT : String(values.brand_kit_id)}
            onValueChange={(picked) => onBrandKitPicked(picked === NO_KIT ? null : Number(picked))}
          >
            <SelectTrigger className="w-56" aria-label="Brand kit">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={NO_KIT}>None</SelectItem>
              {kits.map((kit) => (
                <SelectItem key={kit.id} value={String(kit.id)}>
                  {kit.name}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </FormSection>
      )}

      <FormSection title="Caption style" hint={captionSectionHint(transcribe, captions)} disabled={!captions}>
        <ChoiceCards
          label="Caption style"
          columns="sm:grid-cols-2"
          choices={choices.caption_styles.map(captionStyleEntry)}
          value={values.caption_style}
          disabled={!captions}
          onChange={(caption_style) => set({ caption_style })}
        />
        <ul aria-label="Caption style samples" className="flex gap-2 overflow-x-auto p-1">
          {choices.caption_styles.map((name) => (
            <li key={name} className="space-y-1">
              <CaptionFrame
                styleName={name}
                brand={brand}
                words={SAMPLE_WORDS}
                width={SAMPLE_WIDTH}
                label={captionStyleLabel(name)}
                className={cn(name === values.caption_style && "ring-2 ring-primary")}
              />
              <span aria-hidden className="block text-center text-xs text-muted-foreground">
                {captionStyleLabel(name)}
              </span>
            </li>
          ))}
        </ul>
      </FormSection>

      <FormSection title="Caption size" disabled={!captions}>
        <div className="flex items-center gap-3">
          <input
            type="range"
            aria-label="Caption size"
            className="w-56"
            {...SCALE}
            value={values.brand_scale}
            disabled={!captions}
            onChange={(event) => set({ brand_scale: Math.round(Number(event.target.value) * 100) / 100 })}
          />
          <span className="text-sm tabular-nums">{Math.round(values.brand_scale * 100)}%</span>
        </div>
      </FormSection>

      <FormSection title="Brand colours" hint="Used for caption accent, text and outline." disabled={!captions}>
        <div className="flex flex-wrap items-center gap-4">
          {colour("brand_highlight", "Accent")}
          {colour("brand_text", "Text")}
          {colour("brand_outline", "Outline")}
          <label className="flex items-center gap-2 text-sm">
            <Switch
              aria-label="Force capitals"
              checked={values.brand_uppercase}
              disabled={!captions}
              onCheckedChange={(brand_uppercase) => set({ brand_uppercase })}
            />
            Force capitals
          </label>
        </div>
        <p className="text-sm text-muted-foreground">
          {brandOutlineTooClose(brand)
            ? "That outline is too close in tone to the text, so the template’s own is being kept — the preview shows what will be rendered."
            : "An outline too close in tone to the text is refused and the template’s own is kept, or captions vanish over a bright frame."}
        </p>
      </FormSection>

      <FormSection title="Preview" hint="See how your captions will look." disabled={!captions}>
        <CaptionPreview styleName={values.caption_style} brand={brand} />
      </FormSection>
    </div>
  );
}
