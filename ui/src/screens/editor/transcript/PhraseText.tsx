// One phrase of the transcript as buttons, one a word, and the field that retypes a word.
import { type KeyboardEvent, type MouseEvent, type PointerEvent, useRef, useState } from "react";
import { useKeptIfRemoved } from "../kit/use-kept-if-removed";
import { Input } from "@/components/ui/input";
import { cssColour, parseColour } from "@/lib/caption-styles";
import { cn } from "@/lib/utils";
import type { CaptionPhrase, CaptionWord } from "../model/document-captions";
import type { WordPlace } from "../model/captions-rules";
import { wordTitle } from "../model/transcript-rules";

/** A word's place as a key of the marked and selected sets. */
export const placeKey = ({ phrase, word }: WordPlace) => `${phrase}:${word}`;

interface WordHandlers {
  onClick: (event: MouseEvent, place: WordPlace, word: CaptionWord) => void;
  onPress: (event: PointerEvent, place: WordPlace) => void;
  onEnter: (place: WordPlace) => void;
  onKey: (event: KeyboardEvent, place: WordPlace) => void;
  onFocus: (place: WordPlace) => void;
  onMenu: (event: MouseEvent, place: WordPlace) => void;
  onEdit: (place: WordPlace) => void;
  onCommit: (place: WordPlace, typed: string) => void;
  onCancel: () => void;
}

interface PhraseTextProps {
  phrase: CaptionPhrase;
  index: number;
  dimmed: boolean;
  bySplit: boolean;
  /** The word of this phrase being said, or null. */
  litWord: number | null;
  marked: ReadonlySet<string>;
  selected: ReadonlySet<string>;
  /** The word of this phrase being retyped, or null. */
  editing: number | null;
  /** The word of this phrase that the Tab key reaches, or null. */
  tabStop: number | null;
  handlers: WordHandlers;
}

export function PhraseText({
  phrase,
  index,
  dimmed,
  bySplit,
  litWord,
  marked,
  selected,
  editing,
  tabStop,
  handlers,
}: PhraseTextProps) {
  return (
    <span data-phrase={index} className={cn(dimmed && "opacity-40")}>
      {index > 0 && (
        <span
          role="separator"
          title={bySplit ? "A caption starts here, by hand" : "A caption starts here"}
          className={cn("mx-1 inline-block h-4 w-px align-middle", bySplit ? "bg-foreground" : "bg-border")}
        />
      )}
      {phrase.words.map((word, w) => {
        const place = { phrase: index, word: w };
        if (editing === w)
          return (
            <WordField
              key={w}
              text={word.text}
              onCommit={(typed) => handlers.onCommit(place, typed)}
              onCancel={handlers.onCancel}
            />
          );
        const lit = w === litWord;
        const isSelected = selected.has(placeKey(place));
        const own = parseColour(word.color);
        return (
          <button
            key={w}
            type="button"
            title={wordTitle(word)}
            aria-current={lit || undefined}
            aria-pressed={isSelected}
            data-target-kind="word"
            data-target-phrase={index}
            data-target-word={w}
            tabIndex={w === tabStop ? 0 : -1}
            className={cn(
              "rounded-sm px-0.5 select-none",
              isSelected ? "bg-primary text-primary-foreground" : cn("hover:bg-accent", lit && "bg-primary/20"),
              word.hidden && "italic",
              word.hidden && !isSelected && "text-muted-foreground",
              marked.has(placeKey(place)) && "line-through",
              own && "underline decoration-2",
            )}
            style={own ? { textDecorationColor: cssColour(own) } : undefined}
            onClick={(event) => handlers.onClick(event, place, word)}
            onPointerDown={(event) => handlers.onPress(event, place)}
            onPointerEnter={() => handlers.onEnter(place)}
            onKeyDown={(event) => handlers.onKey(event, place)}
            onFocus={() => handlers.onFocus(place)}
            onContextMenu={(event) => handlers.onMenu(event, place)}
            onDoubleClick={() => handlers.onEdit(place)}
          >
            {word.text}
          </button>
        );
      })}{" "}
    </span>
  );
}

function WordField({ text, onCommit, onCancel }: { text: string; onCommit: (typed: string) => void; onCancel: () => void }) {
  // Enter and Escape close the field; the blur that follows must not commit again.
  const closed = useRef(false);
  const close = (then: () => void) => {
    if (closed.current) return;
    closed.current = true;
    then();
  };
  const [typed, setTyped] = useState(text);
  useKeptIfRemoved(text, typed, () => closed.current, (kept) => close(() => onCommit(kept)));
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") close(() => onCommit(event.currentTarget.value));
    else if (event.key === "Escape") close(onCancel);
  };
  return (
    <Input
      aria-label="What the word should say"
      defaultValue={text}
      autoFocus
      onFocus={(event) => event.currentTarget.select()}
      onKeyDown={onKeyDown}
      onChange={(event) => setTyped(event.currentTarget.value)}
      onBlur={(event) => close(() => onCommit(event.currentTarget.value))}
      size={Math.max(3, text.length)}
      className="inline-flex h-7 w-auto px-1 py-0"
    />
  );
}
