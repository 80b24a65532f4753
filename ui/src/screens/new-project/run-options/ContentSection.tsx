import { ChoiceCards } from "@/components/ui/choice-cards";
import { FormSection, SwitchField } from "@/components/ui/form-section";
import { changePreset, PRESETS } from "@/lib/run-options";
import { offered, type SectionProps } from "./section-props";

function presetHint(presetNote: string | null | undefined, transcribe: boolean): string {
  if (presetNote) return `Set from the recording — ${presetNote}.\nChange it if that is wrong.`;
  if (transcribe) return "What kind of recording this is.";
  return "What kind of recording this is. With transcription off it decides how clips are framed, not how they are chosen.";
}

/** What kind of recording it is, and whether to look at who is on screen. */
export function ContentSection({
  values,
  choices,
  set,
  presetNote,
  onPresetPicked,
}: SectionProps & { presetNote?: string | null; onPresetPicked?: (preset: string) => void }) {
  return (
    <>
      <FormSection title="Content type" hint={presetHint(presetNote, values.transcribe)}>
        <ChoiceCards
          label="Content type"
          choices={offered(PRESETS, choices.presets)}
          value={values.preset}
          onChange={(preset) => {
            onPresetPicked?.(preset);
            set(changePreset(values, preset));
          }}
        />
      </FormSection>

      <SwitchField
        label="Look for the subject on screen"
        hint="Lets clips be chosen for what is happening in the picture — who is on screen, how much of it they fill, and whether they are in focus. Worth turning off only for footage with nobody in it, such as a screen recording, where it finds nothing and costs the same."
        checked={values.subject_tracking}
        onChange={(subject_tracking) => set({ subject_tracking })}
      />
    </>
  );
}
