// The word at the playhead: a colour of its own, or what it should say.
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { phraseAt, wordAt } from "../../kit/caption-layer";
import { useEditor } from "../../kit/EditorContext";
import type { CaptionPhrase } from "../../model/document-captions";
import { usePlayback } from "../../kit/use-playback";

export const WORD_SWATCHES = ["#ffd60a", "#ff453a", "#30d158", "#0a84ff", "#ffffff"] as const;

export function WordBeingSaid({ phrases, held }: { phrases: readonly CaptionPhrase[]; held: string | null }) {
  const { store } = useEditor();
  const { playhead } = usePlayback();
  const word = wordAt(phrases, playhead);
  if (!word) {
    return (
      <p className="text-muted-foreground text-xs">
        Play, or click a word in the transcript, and it can be given a colour of its own.
      </p>
    );
  }
  const phrase = phrases.indexOf(phraseAt(phrases, playhead)!);
  const place = { phrase, word: phrases[phrase].words.indexOf(word) };
  const colour = (color: string | null) => store.run({ kind: "colourWord", ...place, color });

  return (
    <fieldset disabled={held !== null} className="flex flex-col gap-2">
      <p className="font-medium">“{word.text}”</p>
      <div className="flex flex-wrap items-center gap-1">
        {WORD_SWATCHES.map((swatch) => (
          <button
            key={swatch}
            type="button"
            aria-label={`Colour it ${swatch}`}
            title={`Colour it ${swatch}`}
            className="size-6 rounded-full border"
            style={{ background: swatch }}
            onClick={() => colour(swatch)}
          />
        ))}
        <Button variant="ghost" size="sm" onClick={() => colour(null)}>
          Clear
        </Button>
      </div>
      {/* A new word gets a fresh field holding its own text. */}
      <form
        key={`${place.phrase}:${place.word}`}
        className="flex gap-1"
        onSubmit={(event) => {
          event.preventDefault();
          const text = String(new FormData(event.currentTarget).get("text") ?? "").trim();
          if (text) store.run({ kind: "correctWord", ...place, text });
        }}
      >
        <Input name="text" aria-label="What the word should say" defaultValue={word.text} />
        <Button type="submit" size="sm" variant="outline">
          Correct
        </Button>
      </form>
    </fieldset>
  );
}
