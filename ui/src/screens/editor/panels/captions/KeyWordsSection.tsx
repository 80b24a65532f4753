// Key words lit up in a colour: picked here from the words and their loudness, or asked for.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/ipc";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { keyWordLines, keyWordsAskReason, picksOf } from "../../model/key-words-ask";
import { keyWordColour, keyWordsFromAnswer, lightUpKeyWords, pickKeyWords } from "../../model/captions-rules";
import { ColourRow } from "./rows";

export function KeyWordsSection({ held }: { held: string | null }) {
  const { store, platform } = useEditor();
  const { view, save } = useSnapshot();
  const captions = view.captions;
  const [keyWordsStatus, setKeyWordsStatus] = useState<string | null>(null);
  const [chosenKeyColour, setKeyColour] = useState<string | null>(null);
  const keyColour = chosenKeyColour ?? keyWordColour(captions.look);

  const pickForMe = () => {
    const chosen = pickKeyWords(captions.phrases, view.waveform, view.source.spanStartMs);
    const { commands, status } = lightUpKeyWords(chosen, captions.phrases, keyColour);
    if (commands) store.run({ kind: "batch", describing: "lighting up key words", commands });
    setKeyWordsStatus(status);
  };

  const [asking, setAsking] = useState(false);
  const askReason = keyWordsAskReason(save === "saved", captions.phrases);
  const { intelligence } = platform;
  const askForThem = async (asker: NonNullable<typeof intelligence>) => {
    const asked = captions.phrases.map((phrase) => phrase.words.length);
    setAsking(true);
    try {
      const answer = await asker.keyWords(keyWordLines(captions.phrases));
      const phrases = store.view().captions.phrases;
      const chosen = keyWordsFromAnswer(picksOf(answer), phrases, asked);
      if ("status" in chosen) return setKeyWordsStatus(chosen.status);
      const { commands, status } = lightUpKeyWords(chosen, phrases, keyColour);
      if (commands) store.run({ kind: "batch", describing: "lighting up key words", commands });
      setKeyWordsStatus(status);
    } catch (failure) {
      setKeyWordsStatus(errorText(failure));
    } finally {
      setAsking(false);
    }
  };

  return (
    <>
      <p className="text-muted-foreground text-xs">
        One word a caption at most: a number, a name, a word in capitals or one said louder than the rest.
      </p>
      <ColourRow label="Key word colour" value={keyColour} disabled={held !== null} onChange={setKeyColour} />
      <Button variant="outline" size="sm" disabled={held !== null} onClick={pickForMe}>
        Pick them for me
      </Button>
      {intelligence && (
        <Button
          variant="outline"
          size="sm"
          disabled={held !== null || askReason !== null || asking}
          title={askReason ?? undefined}
          onClick={() => void askForThem(intelligence)}
        >
          Ask for them
        </Button>
      )}
      {keyWordsStatus && <p role="status">{keyWordsStatus}</p>}
    </>
  );
}
