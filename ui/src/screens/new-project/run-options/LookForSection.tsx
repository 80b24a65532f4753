import { useEffect, useEffectEvent, useState } from "react";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { FormSection } from "@/components/ui/form-section";
import { Spinner } from "@/components/ui/spinner";
import { errorText } from "@/lib/bridge/ipc";
import { capitalise } from "@/lib/format";
import type { SectionProps } from "./section-props";

export const PROMPT_LIMIT = 500;
export const NOTHING_SUGGESTED =
  "There is not enough about this recording to suggest anything yet. Say what to look for yourself, or leave it empty.";
export const SUGGESTION_FAILED = "That could not be suggested just now. Try again in a moment.";

/** Asks for a text to look for; null or empty when there is nothing to suggest. */
export type Suggest = () => Promise<string | null>;

type Outcome = { prompt: string } | { note: string } | { failure: string };

function promptNote(transcribe: boolean, timesInForce: boolean): string {
  if (!transcribe) {
    return "Transcription is off, so there are no words to look through. Clips are found by what is on screen and how it sounds.";
  }
  if (timesInForce) return "You have named the times, so there is nothing left to look for.";
  return "Leave this empty and QueskCut picks whatever scores best. Describe something — “the bits about pricing” — and it cuts only those.";
}

/** One suggestion at a time; its text is put in with the values as they stand when it comes. */
function useSuggestion(suggest: Suggest | undefined, put: (prompt: string) => void) {
  const [running, setRunning] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const putAnswer = useEffectEvent(put);
  useEffect(() => {
    if (outcome && "prompt" in outcome) putAnswer(outcome.prompt);
  }, [outcome]);

  const ask = async () => {
    if (!suggest || running) return;
    setRunning(true);
    setOutcome(null);
    try {
      const prompt = ((await suggest()) ?? "").trim().slice(0, PROMPT_LIMIT);
      setOutcome(prompt === "" ? { note: NOTHING_SUGGESTED } : { prompt });
    } catch (failure) {
      setOutcome({ failure: capitalise(errorText(failure)) || SUGGESTION_FAILED });
    } finally {
      setRunning(false);
    }
  };
  return { running, outcome, ask };
}

/** What to look for in the recording, in the user's words, and the service's suggestion of it. */
export function LookForSection({
  values,
  set,
  timesInForce,
  onSuggest,
}: Pick<SectionProps, "values" | "set"> & { timesInForce: boolean; onSuggest?: Suggest }) {
  const suggestion = useSuggestion(onSuggest, (prompt) => set({ prompt }));
  const { outcome } = suggestion;
  const disabled = !values.transcribe || timesInForce;
  const prompt = values.prompt ?? "";
  return (
    <FormSection title="Look for" hint="Tell QueskCut what to look for in your video." disabled={disabled}>
      <div className="flex items-start gap-2">
        <textarea
          aria-label="Look for"
          rows={2}
          maxLength={PROMPT_LIMIT}
          placeholder="Anything worth posting"
          disabled={disabled}
          className="min-w-0 flex-1 rounded-md border border-input bg-background px-3 py-2 text-sm shadow-xs disabled:cursor-not-allowed"
          value={prompt}
          onChange={(event) => set({ prompt: event.target.value === "" ? null : event.target.value })}
        />
        {onSuggest && (
          <Button variant="outline" disabled={disabled || suggestion.running} onClick={() => void suggestion.ask()}>
            {suggestion.running && <Spinner />}
            Suggest
          </Button>
        )}
      </div>
      <p className="text-right text-xs text-muted-foreground tabular-nums">
        {prompt.length}/{PROMPT_LIMIT}
      </p>
      {outcome && "note" in outcome && <p className="text-sm">{outcome.note}</p>}
      {outcome && "failure" in outcome && <ErrorText>{outcome.failure}</ErrorText>}
      <p className="text-sm text-muted-foreground">{promptNote(values.transcribe, timesInForce)}</p>
      <p className="text-sm text-muted-foreground">Only the transcript is read; the recording stays on this installation.</p>
    </FormSection>
  );
}
