import { ChoiceCards } from "@/components/ui/choice-cards";
import { ErrorText } from "@/components/ui/alert";
import { FormSection } from "@/components/ui/form-section";
import { Input } from "@/components/ui/input";
import { CLIP_LENGTHS, FULL_LENGTH, PACES } from "@/lib/run-options";
import { offered, type SectionProps } from "./section-props";

function countNote(timesInForce: boolean, combined: boolean, full: boolean, limit: number | null): string {
  if (timesInForce && combined) return "One clip, joined from every range you named.";
  if (timesInForce) return "One per range you named.";
  if (full) return "One: the whole recording, start to finish.";
  if (limit === null) {
    return "No per-project clip limit. QueskCut will pick as many suitable moments as the recording allows, up to the number you choose.";
  }
  return "QueskCut will pick the best moments based on your settings.";
}

/** The pace, the length and the number of clips; named clip times take their place. */
export function ClipCountSection({
  values,
  choices,
  set,
  clipLimit,
  timesInForce,
  count,
  typed,
  onTyped,
  problem,
}: SectionProps & {
  clipLimit: number | null;
  timesInForce: boolean;
  /** The count the run will make. */
  count: number;
  /** The text of "Clips to produce". */
  typed: string;
  onTyped: (typed: string) => void;
  /** Why the count cannot be run, or null. */
  problem: string | null;
}) {
  const full = values.clip_length === FULL_LENGTH;
  return (
    <>
      <FormSection title="Pace" hint="How intense should the clips feel?" disabled={timesInForce}>
        <ChoiceCards
          label="Pace"
          choices={PACES}
          value={values.pace}
          disabled={timesInForce}
          onChange={(pace) => set({ pace })}
        />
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
        <Input
          type="number"
          aria-label="Clips to produce"
          min={1}
          max={clipLimit ?? undefined}
          step={1}
          className="w-24"
          value={full || timesInForce ? String(count) : typed}
          disabled={full || timesInForce}
          onChange={(event) => onTyped(event.target.value)}
        />
        <p className="text-sm text-muted-foreground">{countNote(timesInForce, values.combine_clip_ranges, full, clipLimit)}</p>
        {full && !timesInForce && (
          <p className="text-sm text-muted-foreground">
            One clip: the whole recording from beginning to end, uncut. The pace, the number of clips and anything you asked to
            find have nothing to act on and are left alone.
          </p>
        )}
        {problem && <ErrorText>{problem}</ErrorText>}
      </FormSection>
    </>
  );
}
