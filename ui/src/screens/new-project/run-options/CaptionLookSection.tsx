import { RotateCcwIcon } from "lucide-react";
import { CaptionPreview } from "@/components/caption-preview";
import { CaptionStyleChoices } from "@/components/caption-style-choices";
import { Button } from "@/components/ui/button";
import { FormSection } from "@/components/ui/form-section";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Switch } from "@/components/ui/switch";
import { BRAND_SCALE_BOUNDS, brandOutlineTooClose } from "@/lib/caption-styles";
import { captionBrand, type RunOptionsFormValues } from "@/lib/run-options";
import type { SectionProps } from "./section-props";

const NO_KIT = "none";

/** The colours a caption shows while the brand leaves them to the template. */
const UNSET_COLOURS = { brand_highlight: "#facc15", brand_text: "#ffffff", brand_outline: "#000000" } as const;
type BrandColour = keyof typeof UNSET_COLOURS;

const SCALE = { ...BRAND_SCALE_BOUNDS, step: 0.05 };

/** The words of the caption style samples; the second is the one being spoken. */
const SAMPLE_WORDS = ["The quick brown", "fox"];
const SAMPLE_WIDTH = 54;

function captionSectionHint(transcribe: boolean, captions: boolean): string {
  if (!transcribe) return "Transcription is off, so there are no captions to style.";
  if (!captions) return "Captions are off, so none will be drawn. The look is kept for when they are turned back on.";
  return "How should the captions look?";
}


function ColourField({
  member,
  label,
  values,
  set,
}: {
  member: BrandColour;
  label: string;
  values: RunOptionsFormValues;
  set: SectionProps["set"];
}) {
  const chosen = values[member];
  const { captions } = values;
  return (
    <div className="flex items-center gap-2">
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
}

/** How the captions look: the brand kit, the style, the size and the brand colours, with a preview. */
export function CaptionLookSection({
  values,
  choices,
  set,
  onBrandKitPicked,
}: SectionProps & { onBrandKitPicked: (kit: number | null) => void }) {
  const { transcribe, captions } = values;
  const kits = choices.brand_kits ?? [];
  const brand = captionBrand(values);

  return (
    <>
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
        <CaptionStyleChoices
          label="Caption style"
          styles={choices.caption_styles}
          value={values.caption_style}
          onChange={(caption_style) => set({ caption_style })}
          disabled={!captions}
          brand={brand}
          words={SAMPLE_WORDS}
          width={SAMPLE_WIDTH}
        />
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
          <ColourField member="brand_highlight" label="Accent" values={values} set={set} />
          <ColourField member="brand_text" label="Text" values={values} set={set} />
          <ColourField member="brand_outline" label="Outline" values={values} set={set} />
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
    </>
  );
}
