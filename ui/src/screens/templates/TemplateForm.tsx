// The one form that creates, edits and duplicates a template.
import { ArrowLeftIcon } from "lucide-react";
import { type ComponentProps, type ReactNode, useId, useState } from "react";
import { CaptionPreview } from "@/components/caption-preview";
import { Page } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { FormSection } from "@/components/ui/form-section";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { RadioGroup, RadioGroupItem } from "@/components/ui/radio-group";
import { useCapabilities } from "@/lib/capabilities";
import { captionStyleHint, captionStyleLabel } from "@/lib/caption-styles";
import {
  AUTOMATIC_LAYOUTS,
  type BrandKitChoice,
  CLIP_LENGTHS,
  LANGUAGES,
  LAYOUTS,
  PACES,
  PRESETS,
  SHAPES,
  STANDARD_CHOICES,
} from "@/lib/run-options";
import { cn } from "@/lib/utils";
import { PLATFORMS, TEMPLATE_CATEGORIES, type TemplateForm as Form, toggleChoice, togglePlatform } from "./template-form";

const LEAVE = "Leave to the project form";
const NEUTRAL_LOOK = { highlight: null, text: null, outline: null, uppercase: false, scale: 1 };
const SELECT =
  "h-9 w-full rounded-md border border-input bg-background px-3 text-sm shadow-xs focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";
const LAYOUT_NOTE =
  "Leave this to the project form to keep its layout choice. Choose a layout to apply it to projects made from this template. A clip that cannot be framed the way you asked is framed the way it can be, and says which on the project page.";
const AUTO_NOTE =
  "Screen share, Gameplay, Action, whole frame below and Whole frame, bars are never chosen automatically. Choose one as the layout to frame every clip that way.";

const labelled = (label: string, hint?: string | null) => (hint ? `${label} — ${hint}` : label);

const pillLook = (pressed: boolean) =>
  cn(
    "rounded-md border px-3 py-1.5 text-sm transition-colors disabled:opacity-50",
    pressed ? "border-primary bg-primary/10 font-medium text-foreground" : "hover:bg-accent",
  );

// A radio group's values are texts; the choice left to the project form is this one.
const LEFT = "";

/** One of several as pills: one Tab stop, the arrow keys choose. */
function PillChoices<T extends string | boolean | null>({
  label,
  options,
  value,
  onChange,
}: {
  label: string;
  options: readonly { value: T; text: string; title?: string }[];
  value: T;
  onChange: (value: T) => void;
}) {
  const key = (option: T) => (option === null ? LEFT : String(option));
  return (
    <RadioGroup
      aria-label={label}
      value={key(value)}
      onValueChange={(chosen) => {
        const option = options.find((candidate) => key(candidate.value) === chosen);
        if (option) onChange(option.value);
      }}
      className="flex flex-wrap gap-2"
    >
      {options.map((option) => (
        <RadioGroupItem
          key={key(option.value)}
          value={key(option.value)}
          title={option.title}
          className={pillLook(option.value === value)}
        >
          {option.text}
        </RadioGroupItem>
      ))}
    </RadioGroup>
  );
}

/** One of any number of, as a pill. */
function CheckPill({ pressed, children, ...props }: { pressed: boolean } & Omit<ComponentProps<"button">, "role">) {
  return (
    <button type="button" role="checkbox" aria-checked={pressed} className={pillLook(pressed)} {...props}>
      {children}
    </button>
  );
}

function Choices<T extends string>({
  label,
  choices,
  value,
  onChange,
  leave = "Keep the project’s choice",
}: {
  label: string;
  choices: readonly { value: T; label: string }[];
  value: T | null;
  onChange: (value: T | null) => void;
  leave?: string;
}) {
  return (
    <PillChoices<T | null>
      label={label}
      options={[
        { value: null, text: leave, title: LEAVE },
        ...choices.map((choice) => ({ value: choice.value, text: choice.label })),
      ]}
      value={value}
      onChange={onChange}
    />
  );
}

function ThreeWay({
  label,
  value,
  onChange,
}: {
  label: string;
  value: boolean | null;
  onChange: (value: boolean | null) => void;
}) {
  const options: [string, boolean | null][] = [
    ["On", true],
    ["Off", false],
    ["Leave to the form", null],
  ];
  return (
    <PillChoices<boolean | null>
      label={label}
      options={options.map(([text, choice]) => ({ value: choice, text }))}
      value={value}
      onChange={onChange}
    />
  );
}

function Toggles({
  label,
  choices,
  chosen,
  onToggle,
  disabled,
  title,
}: {
  label: string;
  choices: readonly { value: string; label: string }[];
  chosen: readonly string[] | null;
  onToggle: (value: string) => void;
  disabled?: boolean;
  title?: string;
}) {
  return (
    <div role="group" aria-label={label} className="flex flex-wrap gap-2">
      {choices.map((choice) => (
        <CheckPill
          key={choice.value}
          pressed={chosen?.includes(choice.value) ?? false}
          disabled={disabled}
          title={title}
          onClick={() => onToggle(choice.value)}
        >
          {choice.label}
        </CheckPill>
      ))}
    </div>
  );
}

function NativeSelect({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string | null;
  options: readonly { value: string; label: string }[];
  onChange: (value: string | null) => void;
}) {
  return (
    <select aria-label={label} className={SELECT} value={value ?? ""} onChange={(event) => onChange(event.target.value || null)}>
      <option value="">{LEAVE}</option>
      {options.map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

function Part({ title, hint, children }: { title: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <FormSection title={title} hint={hint}>
      {children}
    </FormSection>
  );
}

export function TemplateForm({
  start,
  editing,
  brandKits,
  saving,
  onSave,
  onCancel,
}: {
  start: Form;
  editing: boolean;
  brandKits: BrandKitChoice[];
  saving: boolean;
  onSave: (form: Form) => void;
  onCancel: () => void;
}) {
  const [form, setForm] = useState(start);
  const { max_clips_per_project } = useCapabilities();
  const ids = { name: useId(), description: useId(), category: useId(), count: useId() };
  const set =
    <K extends keyof Form>(key: K) =>
    (value: Form[K]) =>
      setForm((was) => ({ ...was, [key]: value }));
  const toggle = (key: "aspect_ratios" | "allowed_layouts" | "translate") => (value: string) =>
    set(key)(toggleChoice(form[key], value));
  const styles = STANDARD_CHOICES.caption_styles.map((name) => ({
    value: name,
    label: labelled(captionStyleLabel(name), captionStyleHint(name)),
  }));
  const languages = LANGUAGES.map(({ value, label }) => ({ value, label }));
  const automatic = LAYOUTS.filter(({ value }) => (AUTOMATIC_LAYOUTS as readonly string[]).includes(value));

  return (
    <Page narrow>
      <Button variant="link" size="sm" className="mb-2 px-0" onClick={onCancel}>
        <ArrowLeftIcon />
        Cancel
      </Button>
      <h1 className="text-3xl font-semibold tracking-tight">{editing ? "Edit template" : "Create new template"}</h1>
      <p className="mt-1 mb-6 text-sm text-muted-foreground">
        Decide what you want decided. Everything else stays with the project form.
      </p>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          onSave(form);
        }}
      >
        <Card className="mb-4 space-y-4">
          <h2 className="text-lg font-semibold">Details</h2>
          <div className="space-y-1.5">
            <Label htmlFor={ids.name}>Name</Label>
            <p className="text-sm text-muted-foreground">What this template is called.</p>
            <Input
              id={ids.name}
              required
              maxLength={80}
              value={form.name}
              onChange={(event) => set("name")(event.target.value)}
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor={ids.description}>Description</Label>
            <p className="text-sm text-muted-foreground">
              Shown on the card, so somebody can tell templates apart before opening one.
            </p>
            <textarea
              id={ids.description}
              rows={3}
              maxLength={200}
              className="w-full rounded-md border border-input bg-background px-3 py-2 text-sm shadow-xs"
              value={form.description ?? ""}
              onChange={(event) => set("description")(event.target.value)}
            />
          </div>
          <div className="space-y-1.5">
            <Label htmlFor={ids.category}>Category</Label>
            <p className="text-sm text-muted-foreground">Which of the gallery’s tabs it is filed under.</p>
            <select
              id={ids.category}
              className={SELECT}
              value={form.category}
              onChange={(event) => set("category")(event.target.value)}
            >
              {TEMPLATE_CATEGORIES.map((category) => (
                <option key={category.value} value={category.value}>
                  {category.label}
                </option>
              ))}
            </select>
          </div>
        </Card>

        <Card className="mb-4 space-y-5">
          <h2 className="text-lg font-semibold">What it decides</h2>
          <Part title="Content type" hint="What kind of recording this template suits.">
            <Choices label="Content type" choices={PRESETS} value={form.preset} onChange={set("preset")} />
          </Part>
          <Part title="Subject tracking" hint="Whether clips are framed around whoever is on screen.">
            <ThreeWay label="Subject tracking" value={form.subject_tracking} onChange={set("subject_tracking")} />
          </Part>
          <Part title="Pace">
            <Choices label="Pace" choices={PACES} value={form.pace} onChange={set("pace")} />
          </Part>
          <Part title="Clip length">
            <Choices label="Clip length" choices={CLIP_LENGTHS} value={form.clip_length} onChange={set("clip_length")} />
          </Part>
          <Part title="Clips to produce" hint="How many clips should QueskCut make?">
            <Input
              id={ids.count}
              aria-label="Clips to produce"
              type="number"
              min={1}
              max={max_clips_per_project ?? undefined}
              placeholder={LEAVE}
              value={form.clip_count ?? ""}
              onChange={(event) => {
                const count = Number.parseInt(event.target.value, 10);
                set("clip_count")(Number.isFinite(count) && count >= 1 ? count : null);
              }}
            />
          </Part>
          <Part title="Shapes" hint="Each clip is rendered in every shape chosen. Choose none to leave it to the project form.">
            <Toggles label="Shapes" choices={SHAPES} chosen={form.aspect_ratios} onToggle={toggle("aspect_ratios")} />
          </Part>
          <Part title="Layout" hint={LAYOUT_NOTE}>
            <Choices label="Layout" choices={LAYOUTS} value={form.layout} onChange={set("layout")} />
          </Part>
          <Part
            title="Applicable auto layout"
            hint={`Which layouts Automatic may choose from. Tick none to leave it to the project form.\n${AUTO_NOTE}`}
          >
            <Toggles
              label="Applicable auto layout"
              choices={automatic}
              chosen={form.allowed_layouts}
              disabled={form.layout !== null}
              title={form.layout !== null ? "Used only while the layout is left to the project form." : undefined}
              onToggle={toggle("allowed_layouts")}
            />
          </Part>
          <Part title="Pin the first speaker" hint="Whether whoever speaks first takes the top pane of A pane each and A grid.">
            <ThreeWay label="Pin the first speaker" value={form.pin_first_speaker} onChange={set("pin_first_speaker")} />
          </Part>
          <Part
            title="Transcription"
            hint="Whether the recording is transcribed. Off is faster, with no captions, subtitles or clip titles."
          >
            <ThreeWay label="Transcription" value={form.transcribe} onChange={set("transcribe")} />
          </Part>
          {!STANDARD_CHOICES.english_only && (
            <Part title="Spoken language" hint="What language is being spoken.">
              <NativeSelect label="Spoken language" value={form.language} options={languages} onChange={set("language")} />
            </Part>
          )}
          <Part title="Subtitles" hint="Languages a subtitle file is written for, beyond the spoken one.">
            <Toggles label="Subtitles" choices={languages} chosen={form.translate} onToggle={toggle("translate")} />
          </Part>
          <Part title="Burn captions into the clips" hint="Whether clips have captions burned in.">
            <ThreeWay label="Burn captions into the clips" value={form.captions} onChange={set("captions")} />
          </Part>
          <Part title="Brand kit" hint="Its colours, watermark and music are copied onto the project when this template is used.">
            <NativeSelect
              label="Brand kit"
              value={form.brand_kit_id === null ? null : String(form.brand_kit_id)}
              options={brandKits.map((kit) => ({ value: String(kit.id), label: kit.name }))}
              onChange={(id) => set("brand_kit_id")(id === null ? null : Number(id))}
            />
          </Part>
          <Part title="Caption style" hint="How captions look when this template is used.">
            <NativeSelect label="Caption style" value={form.caption_style} options={styles} onChange={set("caption_style")} />
            <div className="rounded-lg border p-3">
              <p className="text-sm font-medium">Preview</p>
              <p className="mb-2 text-sm text-muted-foreground">See how the captions will look.</p>
              {form.caption_style ? (
                <CaptionPreview styleName={form.caption_style} brand={NEUTRAL_LOOK} />
              ) : (
                <p className="text-sm text-muted-foreground">
                  No caption style chosen, so each project keeps whatever its form says.
                </p>
              )}
            </div>
          </Part>
          <Part title="Platforms" hint="Where clips made from this template are meant to be posted.">
            <Toggles
              label="Platforms"
              choices={PLATFORMS.map((platform) => ({ value: platform, label: platform }))}
              chosen={form.platforms}
              onToggle={(value) => set("platforms")(togglePlatform(form.platforms, value))}
            />
          </Part>
        </Card>

        <div className="flex gap-2">
          <Button type="submit" disabled={saving || form.name.trim() === ""}>
            {editing ? "Save changes" : "Create template"}
          </Button>
          <Button type="button" variant="outline" onClick={onCancel}>
            Cancel
          </Button>
        </div>
      </form>
    </Page>
  );
}
