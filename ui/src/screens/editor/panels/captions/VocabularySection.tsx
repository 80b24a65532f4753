// The corrections remembered for every transcript, and putting them right in this clip.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/ipc";
import { useAnswer } from "@/lib/use-answer";
import { useEditor } from "../../kit/EditorContext";
import type { CaptionPhrase } from "../../model/document-captions";
import { putRightLabel, vocabularyCorrections } from "../../model/captions-rules";

export function VocabularySection({ phrases, held }: { phrases: readonly CaptionPhrase[]; held: string | null }) {
  const { store, platform } = useEditor();
  const [asked, setAsked] = useState(0);
  const [failure, setFailure] = useState<string | null>(null);
  const entries = useAnswer(() => platform.vocabulary.list(), [platform, asked]);
  const corrections = vocabularyCorrections(phrases, entries.answer ?? []);

  const forget = (id: string) =>
    platform.vocabulary.forget(id).then(
      () => setAsked((n) => n + 1),
      (error: unknown) => setFailure(errorText(error)),
    );

  const shownFailure = failure ?? entries.failure;
  return (
    <>
      {shownFailure && (
        <p role="alert" className="text-destructive text-xs">
          {shownFailure}
        </p>
      )}
      {entries.answer?.length === 0 && (
        <p className="text-muted-foreground text-xs">
          Correct a word in the transcript and choose “Remember it”, and it is put right in every transcript after this one.
        </p>
      )}
      <ul className="flex flex-col gap-1">
        {entries.answer?.map(({ id, heard, meant }) => (
          <li key={id} className="flex items-center gap-2">
            <span className="flex-1">
              <s>{heard}</s> → {meant}
            </span>
            <Button variant="ghost" size="sm" aria-label={`Forget the correction to ${meant}`} onClick={() => forget(id)}>
              ×
            </Button>
          </li>
        ))}
      </ul>
      {corrections.length > 0 && (
        <Button
          variant="outline"
          size="sm"
          disabled={held !== null}
          onClick={() => store.run({ kind: "batch", describing: "correcting words from the vocabulary", commands: corrections })}
        >
          {putRightLabel(corrections.length)}
        </Button>
      )}
    </>
  );
}
