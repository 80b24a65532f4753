import { FormSection, SwitchField } from "@/components/ui/form-section";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { LANGUAGES, setTranscription } from "@/lib/run-options";
import { offered, type SectionProps } from "./section-props";

const WORK_IT_OUT = "work-it-out";

/** Whether the speech is transcribed, in which language, and whether captions are drawn. */
export function SpeechSection({ values, choices, set, submitting }: SectionProps & { submitting: boolean }) {
  const { transcribe, captions } = values;
  return (
    <>
      <SwitchField
        label="Transcribe the speech"
        hint="Transcribe speech on this computer for captions. When off, clips are found from the picture and sound without reading the words."
        checked={transcribe}
        disabled={submitting}
        onChange={(on) => set(setTranscription(values, on))}
      />

      <FormSection title="Spoken language" hint="What language is being spoken?" disabled={!transcribe}>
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
    </>
  );
}
