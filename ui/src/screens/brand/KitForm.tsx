// The form that makes or edits a brand kit, beside a live preview of its look.
import { MusicIcon, XIcon } from "lucide-react";
import { type ReactNode, useId, useState } from "react";
import { CaptionFrame } from "@/components/caption-preview";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { Switch } from "@/components/ui/switch";
import type { JsonObject } from "@/lib/bridge/types";
import { formatBytes } from "@/lib/format";
import { useShellPlatform } from "@/layout/platform";
import {
  COLOUR_FIELDS,
  type ColourField,
  colourFallback,
  cornerLabel,
  hasMusicBed,
  hasWatermark,
  type KitForm as Form,
  MUSIC_FILTER,
  outlineTooClose,
  PREVIEW_HEIGHT,
  PREVIEW_WIDTH,
  previewStyle,
  styleShownName,
  WATERMARK_FILTER,
  watermarkBox,
} from "./brand-kit-form";

export interface KitChoices {
  caption_styles: string[];
  corners: string[];
  limits: { logo_kb: number; music_kb: number };
}

// The two files a kit may carry, told apart only by these texts and keys.
const FILE_SLOTS = {
  logo: {
    label: "Watermark",
    hint: (limit: string) => `A PNG with transparency, up to ${limit}.`,
    limitKey: "logo_kb",
    format: "PNG",
    weight: "Recommended",
    savedName: "logo_name",
    current: "Current watermark",
    buttonTitle: "Choose a watermark",
    accept: WATERMARK_FILTER,
    removeKey: "remove_logo",
  },
  music: {
    label: "Music bed",
    hint: (limit: string) => `Laid under the speech and ducked beneath it, up to ${limit}.`,
    limitKey: "music_kb",
    format: "Audio",
    weight: "Optional",
    savedName: "music_name",
    current: "Current music bed",
    buttonTitle: "Choose a music bed",
    accept: MUSIC_FILTER,
    removeKey: "remove_music",
  },
} as const;
type FileSlot = keyof typeof FILE_SLOTS;

const SELECT = "h-9 rounded-md border border-input bg-background px-3 text-sm shadow-xs";
const PREVIEW_ZOOM = 1.45;

/** A titled field; the control inside names itself. */
function Row({ label, hint, children }: { label: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <div className="space-y-1.5">
      <p className="text-sm font-medium">{label}</p>
      {hint && <p className="text-sm text-muted-foreground">{hint}</p>}
      {children}
    </div>
  );
}

/** A choice among names, each shown by its label; `none` adds an empty first choice. */
function NameSelect({
  label,
  value,
  names,
  shownName,
  none,
  onChange,
}: {
  label: string;
  value: string;
  names: string[];
  shownName: (name: string) => string;
  none?: string;
  onChange: (name: string) => void;
}) {
  return (
    <select aria-label={label} className={SELECT} value={value} onChange={(event) => onChange(event.target.value)}>
      {none !== undefined && <option value="">{none}</option>}
      {names.map((name) => (
        <option key={name} value={name}>
          {shownName(name)}
        </option>
      ))}
    </select>
  );
}

function Slider({
  label,
  reading,
  min,
  max,
  step,
  value,
  onChange,
}: {
  label: string;
  reading: string;
  min: number;
  max: number;
  step: number;
  value: number;
  onChange: (value: number) => void;
}) {
  return (
    <div className="space-y-1">
      <div className="flex justify-between text-sm">
        <span className="font-medium">{label}</span>
        <span className="text-muted-foreground">{reading}</span>
      </div>
      <input
        type="range"
        aria-label={label}
        className="w-full accent-primary"
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </div>
  );
}

function Toggle({
  label,
  hint,
  checked,
  onChange,
}: {
  label: string;
  hint: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-start justify-between gap-4">
      <div>
        <Label htmlFor={id}>{label}</Label>
        <p className="text-sm text-muted-foreground">{hint}</p>
      </div>
      <Switch id={id} checked={checked} onCheckedChange={onChange} />
    </div>
  );
}

function ColourRow({
  field,
  label,
  value,
  fallback,
  onChange,
}: {
  field: ColourField;
  label: string;
  value: string | null;
  fallback: string;
  onChange: (value: string | null) => void;
}) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="w-20 text-sm font-medium">{label}</span>
      <input
        type="color"
        aria-label={`${label} colour`}
        data-field={field}
        className="h-9 w-12 rounded border"
        value={value ?? fallback}
        onChange={(event) => onChange(event.target.value)}
      />
      <select
        aria-label={`Where the ${label.toLowerCase()} comes from`}
        className={SELECT}
        value={value === null ? "style" : "own"}
        onChange={(event) => onChange(event.target.value === "style" ? null : (value ?? fallback))}
      >
        <option value="style">Style’s own</option>
        <option value="own">{value ?? "Choose a colour"}</option>
      </select>
    </div>
  );
}

function FileRow({
  label,
  hint,
  format,
  has,
  removed,
  shownName,
  image,
  buttonTitle,
  onPick,
  onRemove,
  weight,
}: {
  label: string;
  hint: string;
  format: string;
  has: boolean;
  removed: boolean;
  shownName: string;
  image: string | null;
  buttonTitle: string;
  onPick: () => void;
  onRemove: () => void;
  weight: string;
}) {
  return (
    <div className="rounded-lg border p-3">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <p className="text-sm font-medium">{label}</p>
          <p className="text-sm text-muted-foreground">{hint}</p>
        </div>
        <span className="rounded border px-1.5 text-xs text-muted-foreground">{format}</span>
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        {has ? (
          <>
            {image ? (
              <img src={image} alt={`${label} in use`} className="size-10 rounded border object-contain" />
            ) : (
              label === "Music bed" && <MusicIcon className="size-4" aria-hidden="true" />
            )}
            <span className="text-sm">{shownName}</span>
            <Button type="button" variant="ghost" size="icon-sm" aria-label={`Remove ${label.toLowerCase()}`} onClick={onRemove}>
              <XIcon />
            </Button>
          </>
        ) : (
          <span className="text-sm text-muted-foreground">{removed ? "Removed on save" : weight}</span>
        )}
        <Button type="button" variant="outline" size="sm" title={buttonTitle} onClick={onPick}>
          {has ? "Replace" : "Choose a file"}
        </Button>
      </div>
    </div>
  );
}

export function KitForm({
  kit,
  start,
  choices,
  saving,
  onSave,
  onClose,
}: {
  kit: JsonObject | null;
  start: Form;
  choices: KitChoices;
  saving: boolean;
  onSave: (form: Form) => void;
  onClose: () => void;
}) {
  const [form, setForm] = useState(start);
  const [chosenPreview, setChosenPreview] = useState<string | null>(null);
  const platform = useShellPlatform();
  const set =
    <K extends keyof Form>(key: K) =>
    (value: Form[K]) =>
      setForm((was) => ({ ...was, [key]: value }));
  const shown = previewStyle(chosenPreview, form, choices.caption_styles);
  const watermark = hasWatermark(form, kit);
  const music = hasMusicBed(form, kit);
  const savedLogo = !form.remove_logo && form.logo === null && typeof kit?.logo_url === "string" ? kit.logo_url : null;
  const box = watermarkBox(form.logo_corner, form.logo_scale);

  const pick = async (slot: FileSlot) => {
    const { accept, buttonTitle } = FILE_SLOTS[slot];
    const [file] = await platform.pickFiles({ accept, title: buttonTitle });
    if (!file) return;
    const picked = { name: file.name, path: file.path };
    setForm((was) => ({ ...was, [slot]: picked, [FILE_SLOTS[slot].removeKey]: false }));
  };

  const fileRow = (slot: FileSlot, has: boolean, image: string | null) => {
    const { label, hint, limitKey, format, weight, savedName, current, buttonTitle, removeKey } = FILE_SLOTS[slot];
    const saved = kit?.[savedName];
    return (
      <FileRow
        label={label}
        format={format}
        weight={weight}
        buttonTitle={buttonTitle}
        hint={hint(formatBytes(choices.limits[limitKey] * 1024))}
        has={has}
        removed={form[removeKey]}
        shownName={form[slot]?.name ?? (typeof saved === "string" ? saved : current)}
        image={image}
        onPick={() => void pick(slot)}
        onRemove={() => setForm((was) => ({ ...was, [slot]: null, [removeKey]: true }))}
      />
    );
  };

  return (
    <Card className="space-y-5" data-testid="brand-kit-form">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 className="text-lg font-semibold">{kit ? `Editing ${String(kit.name ?? "")}` : "New brand kit"}</h2>
          <p className="text-sm text-muted-foreground">
            Everything here reaches the engine. A field left alone keeps whatever the caption style says.
          </p>
        </div>
        <Button variant="ghost" size="icon-sm" aria-label="Close" onClick={onClose}>
          <XIcon />
        </Button>
      </div>
      <form
        className="grid gap-6 lg:grid-cols-[minmax(0,1fr)_auto]"
        onSubmit={(event) => {
          event.preventDefault();
          onSave(form);
        }}
      >
        <div className="space-y-5">
          <Row label="Name">
            <Input aria-label="Name" maxLength={60} value={form.name} onChange={(event) => set("name")(event.target.value)} />
          </Row>
          <Toggle
            label="Default"
            hint="Applied to every new project unless another is chosen"
            checked={form.is_default}
            onChange={set("is_default")}
          />
          <Row label="Caption style" hint="What a run starts from. The colours below override whatever it says.">
            <NameSelect
              label="Caption style"
              value={form.caption_style ?? ""}
              names={choices.caption_styles}
              shownName={styleShownName}
              none="No preference"
              onChange={(name) => set("caption_style")(name || null)}
            />
          </Row>
          <div className="space-y-2">
            {COLOUR_FIELDS.map(({ field, label }) => (
              <ColourRow
                key={field}
                field={field}
                label={label}
                value={form[field]}
                fallback={colourFallback(field, shown)}
                onChange={set(field)}
              />
            ))}
            {outlineTooClose(form) && (
              <Alert tone="warning">
                That outline is too close in tone to the text, so the engine will ignore it and use the style’s own.
              </Alert>
            )}
          </div>
          <Toggle
            label="Capitals"
            hint="Overrides whatever the caption style says"
            checked={form.uppercase}
            onChange={set("uppercase")}
          />
          <Slider
            label="Caption size"
            reading={`${Math.round(form.scale * 100)}% of the style's own`}
            min={0.7}
            max={1.4}
            step={0.05}
            value={form.scale}
            onChange={set("scale")}
          />
          {fileRow("logo", watermark, savedLogo)}
          {watermark && (
            <div className="space-y-3">
              <Row label="Corner">
                <NameSelect
                  label="Corner"
                  value={form.logo_corner}
                  names={choices.corners}
                  shownName={cornerLabel}
                  onChange={set("logo_corner")}
                />
              </Row>
              <Slider
                label="Size"
                reading={`${Math.round(form.logo_scale * 100)}% of frame width`}
                min={0.02}
                max={0.4}
                step={0.01}
                value={form.logo_scale}
                onChange={set("logo_scale")}
              />
              <Slider
                label="Opacity"
                reading={`${Math.round(form.logo_opacity * 100)}%`}
                min={0.05}
                max={1}
                step={0.05}
                value={form.logo_opacity}
                onChange={set("logo_opacity")}
              />
            </div>
          )}
          {fileRow("music", music, null)}
          {music && (
            <div className="space-y-3">
              <Slider
                label="Music level"
                reading={`${form.music_gain} dB below the speech`}
                min={-40}
                max={0}
                step={1}
                value={form.music_gain}
                onChange={set("music_gain")}
              />
              <Toggle
                label="Duck under speech"
                hint="Drops the bed whenever somebody is talking"
                checked={form.ducking}
                onChange={set("ducking")}
              />
            </div>
          )}
          <Toggle
            label="Hook card"
            hint="Opens each clip with its own first line, drawn over the picture"
            checked={form.hook_card}
            onChange={set("hook_card")}
          />
          {form.hook_card && (
            <Slider
              label="Hook length"
              reading={`${form.hook_seconds}s`}
              min={0.5}
              max={6}
              step={0.5}
              value={form.hook_seconds}
              onChange={set("hook_seconds")}
            />
          )}
          <div className="flex gap-2">
            <Button type="submit" disabled={saving}>
              {kit ? "Save changes" : "Save brand kit"}
            </Button>
            <Button type="button" variant="outline" onClick={onClose}>
              Cancel
            </Button>
          </div>
        </div>
        <aside className="space-y-2" aria-label="Preview">
          <h3 className="font-semibold">Preview</h3>
          <p className="text-sm text-muted-foreground">Choose a caption style to see it drawn.</p>
          <NameSelect
            label="Preview caption style"
            value={shown ?? ""}
            names={choices.caption_styles}
            shownName={styleShownName}
            onChange={(name) => setChosenPreview(name || null)}
          />
          {form.caption_style && shown && form.caption_style !== shown && (
            <p className="text-sm text-muted-foreground">The kit itself starts from {styleShownName(form.caption_style)}.</p>
          )}
          <div
            className="relative"
            data-testid="brand-kit-preview"
            style={{ width: PREVIEW_WIDTH * PREVIEW_ZOOM, height: PREVIEW_HEIGHT * PREVIEW_ZOOM }}
          >
            {shown && (
              <CaptionFrame
                styleName={shown}
                brand={{
                  highlight: form.highlight,
                  text: form.text,
                  outline: form.outline,
                  uppercase: form.uppercase,
                  scale: form.scale,
                }}
                words={["Every", "word", "lands"]}
                width={PREVIEW_WIDTH * PREVIEW_ZOOM}
                label="Brand kit preview"
              />
            )}
            {savedLogo && (
              <img
                src={savedLogo}
                alt="Watermark preview"
                className="absolute"
                style={{
                  opacity: form.logo_opacity,
                  width: box.width * PREVIEW_ZOOM,
                  top: box.top === undefined ? undefined : box.top * PREVIEW_ZOOM,
                  bottom: box.bottom === undefined ? undefined : box.bottom * PREVIEW_ZOOM,
                  left: box.left === undefined ? undefined : box.left * PREVIEW_ZOOM,
                  right: box.right === undefined ? undefined : box.right * PREVIEW_ZOOM,
                }}
              />
            )}
          </div>
        </aside>
      </form>
    </Card>
  );
}
