// The clip's words as running text: go to a word, fix what it says, cut words and long silences.
import { type KeyboardEvent, type MouseEvent, useRef, useState, useSyncExternalStore } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { SearchBox } from "@/components/ui/search-box";
import { Spinner } from "@/components/ui/spinner";
import { cssColour, parseColour } from "@/lib/caption-styles";
import { cn } from "@/lib/utils";
import type { CaptionPhrase, CaptionWord, StartEnd } from "../model/document";
import { useEditor, useSnapshot } from "../frame/EditorContext";
import { type EditorHold, heldReason } from "../panels/held";
import type { WordPlace } from "../panels/captions-rules";
import {
  commitRetypedWord,
  type CorrectionOffer,
  cutLeavesNothing,
  cutState,
  cutWith,
  dimmedPhrases,
  emptyTranscriptText,
  longSilences,
  silencesBarText,
  wordLayoutKey,
  wordTitle,
} from "./transcript-rules";

const placeKey = ({ phrase, word }: WordPlace) => `${phrase}:${word}`;

/** State that holds only while the words stay laid out as they were when it was set. */
function useLayoutBound<T>(layout: string, empty: T): [T, (value: T) => void] {
  const [held, setHeld] = useState({ layout, value: empty });
  return [held.layout === layout ? held.value : empty, (value) => setHeld({ layout, value })];
}

const NO_MARKS: ReadonlySet<string> = new Set();

export function TranscriptPanel() {
  const { store, playback, platform } = useEditor();
  const { view, document, locked, deriving, busy } = useSnapshot();
  const playhead = useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => playback.state.playhead,
  );
  const phrases = view.captions.phrases;
  const removals = view.edit.removals;
  const layout = wordLayoutKey(removals, phrases);
  const [marked, setMarked] = useLayoutBound(layout, NO_MARKS);
  const [editing, setEditing] = useLayoutBound<WordPlace | null>(layout, null);
  const [marking, setMarking] = useState(false);
  const [search, setSearch] = useState("");
  const [offer, setOffer] = useState<CorrectionOffer | null>(null);

  const hold: EditorHold = {
    preparing: document.preparing !== null,
    editable: document.capabilities.rerenderable,
    exporting: busy === "exporting",
  };
  const captionsHeld = heldReason(hold, locked.includes("captions") ? "Captions" : null);
  const videoLocked = locked.includes("video");
  const cutMade = removals.map(({ range }) => range);
  const cutRule = (added: readonly StartEnd[]) =>
    cutState({
      deriving,
      videoLocked,
      leavesNothing: cutLeavesNothing(view, cutWith(cutMade, added)),
    });

  if (phrases.length === 0) {
    const text = emptyTranscriptText({ transcribed: view.transcribed, prepared: document.preparing === null });
    const waiting = view.transcribed && document.preparing !== null;
    return (
      <p className="text-muted-foreground flex items-start gap-2 p-4 text-sm">
        {waiting && <Spinner className="mt-0.5" />}
        {text}
      </p>
    );
  }

  const commit = (place: WordPlace, typed: string) => {
    setEditing(null);
    if (captionsHeld) return;
    const retyped = commitRetypedWord(phrases, place, typed, true);
    if (!retyped) return;
    store.run(retyped.command);
    setOffer(retyped.offer);
  };

  const acceptOffer = (remember: boolean) => {
    if (!offer) return;
    if (offer.correctAll) store.run(offer.correctAll);
    if (remember && offer.remember) {
      const { heard, meant } = offer.remember;
      platform.vocabulary
        .remember(heard, meant)
        .catch((failure: unknown) => console.error("Remembering a correction failed", failure));
    }
    setOffer(null);
  };

  const toggleMark = (place: WordPlace) => {
    const next = new Set(marked);
    const key = placeKey(place);
    if (!next.delete(key)) next.add(key);
    setMarked(next);
  };

  const clickWord = (event: MouseEvent, place: WordPlace, word: CaptionWord) => {
    if (marking || event.altKey) toggleMark(place);
    else if (!event.shiftKey) playback.seek(word.range.start);
  };

  const openEditing = (place: WordPlace) => {
    if (!captionsHeld) setEditing(place);
  };

  const markedRanges = phrases.flatMap((phrase, p) =>
    phrase.words.flatMap((word, w) => (marked.has(placeKey({ phrase: p, word: w })) ? [word.sourceRange] : [])),
  );
  const cutMarked = cutRule(markedRanges);
  const silences = longSilences(view.silence);
  const cutSilences = cutRule(silences);
  const dimmed = dimmedPhrases(phrases, search);
  const splits = new Set(
    view.captions.boundaries.filter(({ kind }) => kind === "split").map(({ sourceStartMs }) => sourceStartMs),
  );
  const restoreOff = removals.length === 0 || deriving || videoLocked;

  return (
    <div className="flex h-full flex-col gap-2 p-3 text-sm">
      <SearchBox label="Search the transcript" placeholder="Find a word" value={search} onChange={setSearch} />
      <div className="flex flex-wrap gap-1">
        {hold.editable && (
          <Button variant="outline" size="sm" aria-pressed={marking} onClick={() => setMarking(!marking)}>
            Select to cut
          </Button>
        )}
        {marking && (
          <Button
            size="sm"
            disabled={marked.size === 0 || cutMarked.off}
            title={cutMarked.reason ?? undefined}
            onClick={() => {
              store.run({ kind: "cut", ranges: cutWith(cutMade, markedRanges) });
              setMarked(NO_MARKS);
              setEditing(null);
            }}
          >
            Cut {marked.size} selected
          </Button>
        )}
        <Button
          variant="ghost"
          size="sm"
          className="h-auto min-w-0 shrink whitespace-normal text-left"
          disabled={restoreOff}
          onClick={() => store.run({ kind: "restoreCuts" })}
        >
          Put back everything taken out by hand
        </Button>
      </div>
      {silences.length > 0 && (
        <Button
          variant="secondary"
          size="sm"
          className="justify-start whitespace-normal text-left"
          disabled={cutSilences.off}
          title={cutSilences.reason ?? undefined}
          onClick={() => store.run({ kind: "cut", ranges: cutWith(cutMade, silences) })}
        >
          {silencesBarText(silences.length)}
        </Button>
      )}
      {deriving && <p className="text-muted-foreground">Working out what that means for the timings.</p>}
      {offer && <CorrectionOfferBar offer={offer} onAccept={acceptOffer} onDismiss={() => setOffer(null)} />}
      <div className="min-h-0 flex-1 overflow-y-auto leading-7">
        {phrases.map((phrase, p) => (
          <PhraseText
            key={p}
            phrase={phrase}
            index={p}
            dimmed={dimmed.has(p)}
            bySplit={phrase.words.length > 0 && splits.has(Math.round(phrase.words[0].sourceRange.start))}
            playhead={playhead}
            marked={marked}
            editing={editing?.phrase === p ? editing.word : null}
            onClick={clickWord}
            onEdit={openEditing}
            onCommit={commit}
            onCancel={() => setEditing(null)}
          />
        ))}
      </div>
      <p className="text-muted-foreground text-xs">
        {marking
          ? "Click the words to take out, then cut. Clicking one again puts it back."
          : "Click a word to go to it, drag or Shift+click to select several, double-click to fix what it says."}
      </p>
    </div>
  );
}

function CorrectionOfferBar({
  offer,
  onAccept,
  onDismiss,
}: {
  offer: CorrectionOffer;
  onAccept: (remember: boolean) => void;
  onDismiss: () => void;
}) {
  return (
    <div role="status" className="bg-muted flex flex-col gap-2 rounded-md p-2">
      <p>{offer.text}</p>
      <div className="flex flex-wrap gap-1">
        <Button variant="ghost" size="sm" onClick={onDismiss}>
          Just this one
        </Button>
        {offer.correctAllLabel && (
          <Button size="sm" onClick={() => onAccept(false)}>
            {offer.correctAllLabel}
          </Button>
        )}
        {offer.rememberLabel && (
          <Button variant="outline" size="sm" onClick={() => onAccept(true)}>
            {offer.rememberLabel}
          </Button>
        )}
      </div>
    </div>
  );
}

interface PhraseTextProps {
  phrase: CaptionPhrase;
  index: number;
  dimmed: boolean;
  bySplit: boolean;
  playhead: number;
  marked: ReadonlySet<string>;
  /** The word of this phrase being retyped, or null. */
  editing: number | null;
  onClick: (event: MouseEvent, place: WordPlace, word: CaptionWord) => void;
  onEdit: (place: WordPlace) => void;
  onCommit: (place: WordPlace, typed: string) => void;
  onCancel: () => void;
}

function PhraseText({
  phrase,
  index,
  dimmed,
  bySplit,
  playhead,
  marked,
  editing,
  onClick,
  onEdit,
  onCommit,
  onCancel,
}: PhraseTextProps) {
  return (
    <span className={cn(dimmed && "opacity-40")}>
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
          return <WordField key={w} text={word.text} onCommit={(typed) => onCommit(place, typed)} onCancel={onCancel} />;
        const lit = playhead >= word.range.start && playhead < word.range.end;
        const own = parseColour(word.color);
        return (
          <button
            key={w}
            type="button"
            title={wordTitle(word)}
            aria-current={lit || undefined}
            className={cn(
              "rounded-sm px-0.5 hover:bg-accent",
              lit && "bg-primary/20",
              word.hidden && "text-muted-foreground italic",
              marked.has(placeKey(place)) && "line-through",
              own && "underline decoration-2",
            )}
            style={own ? { textDecorationColor: cssColour(own) } : undefined}
            onClick={(event) => onClick(event, place, word)}
            onDoubleClick={() => onEdit(place)}
            onKeyDown={(event) => event.key === "F2" && onEdit(place)}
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
      onBlur={(event) => close(() => onCommit(event.currentTarget.value))}
      size={Math.max(3, text.length)}
      className="inline-flex h-7 w-auto px-1 py-0"
    />
  );
}
