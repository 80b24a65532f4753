// Words highlighted wherever they are said: the list, and a field to add one.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { useEditor } from "../../kit/EditorContext";
import type { CaptionHighlight, CaptionLook } from "../../model/document-captions";
import { keyWordColour, withHighlight, withoutHighlight } from "../../model/captions-rules";

export function HighlightsSection(props: { highlights: readonly CaptionHighlight[]; look: CaptionLook; held: string | null }) {
  const { highlights, held } = props;
  const { store } = useEditor();
  const [highlightText, setHighlightText] = useState("");

  const addHighlight = () => {
    const added = withHighlight(highlights, highlightText, keyWordColour(props.look));
    if (added) store.run({ kind: "captionHighlights", highlights: added });
    setHighlightText("");
  };

  return (
    <>
      {highlights.length === 0 ? (
        <p className="text-muted-foreground text-xs">
          None yet. Select a word in the transcript and choose “Highlight wherever it is said”, or add one here.
        </p>
      ) : (
        <ul className="flex flex-wrap gap-1">
          {highlights.map(({ text, color }) => (
            <li key={text} className="bg-secondary flex items-center gap-1 rounded-sm pl-2">
              <span aria-hidden="true" className="size-2 rounded-full" style={{ background: color }} />
              {text}
              <Button
                variant="ghost"
                size="sm"
                aria-label={`Stop highlighting ${text}`}
                title={`Stop highlighting ${text}`}
                disabled={held !== null}
                onClick={() => store.run({ kind: "captionHighlights", highlights: withoutHighlight(highlights, text) })}
              >
                ×
              </Button>
            </li>
          ))}
        </ul>
      )}
      <form
        className="flex gap-1"
        onSubmit={(event) => {
          event.preventDefault();
          addHighlight();
        }}
      >
        <Input
          aria-label="A word to highlight wherever it is said"
          placeholder="A word"
          value={highlightText}
          onChange={(event) => setHighlightText(event.target.value)}
        />
        <Button type="submit" size="sm" disabled={held !== null}>
          Highlight
        </Button>
      </form>
    </>
  );
}
