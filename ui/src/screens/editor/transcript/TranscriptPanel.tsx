// The clip's words as running text: go to a word, select words and act on them, fix or replace
// what they say, cut words and long silences.
import { type KeyboardEvent, type MouseEvent, type PointerEvent, useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { SearchBox } from "@/components/ui/search-box";
import { Spinner } from "@/components/ui/spinner";
import type { StartEnd } from "../model/document";
import type { CaptionPhrase, CaptionWord } from "../model/document-captions";
import { isTyping } from "../commands/dispatch";
import { useCommands } from "../kit/commands-context";
import { usePlaybackValue } from "../kit/use-playback";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { type EditorHold, heldReason } from "../model/held";
import type { WordPlace } from "../model/captions-rules";
import {
  commitRetypedWord,
  type CorrectionOffer,
  cutLeavesNothing,
  cutState,
  cutWith,
  dimmedPhrases,
  emptyTranscriptText,
  endWord,
  longSilences,
  neighbourWord,
  silencesBarText,
  wordAfterKey,
  wordLayoutKey,
} from "../model/transcript-rules";
import { PhraseText, placeKey } from "./PhraseText";
import { ReplaceBar } from "./ReplaceBar";
import { targetedWords } from "../model/word-commands";
import { selectionTarget, type WordSelection, WordToolbar } from "./WordToolbar";

/** The place of the word being said at `t` as a key ("2:-1" between words of a phrase, "" outside phrases), so the panel redraws only when it changes. */
function wordPlaceAt(phrases: readonly CaptionPhrase[], t: number): string {
  const phrase = phrases.findIndex(({ range }) => range.start <= t && t < range.end);
  if (phrase < 0) return "";
  const word = phrases[phrase].words.findIndex(({ range }) => range.start <= t && t < range.end);
  return placeKey({ phrase, word });
}

/** State that holds only while the words stay laid out as they were when it was set. */
function useLayoutBound<T>(layout: string, empty: T): [T, (value: T) => void] {
  const [held, setHeld] = useState({ layout, value: empty });
  return [held.layout === layout ? held.value : empty, (value) => setHeld({ layout, value })];
}

const NO_MARKS: ReadonlySet<string> = new Set();

const selectedKeys = (phrases: readonly CaptionPhrase[], selection: WordSelection | null): ReadonlySet<string> =>
  selection
    ? new Set(targetedWords(phrases, { kind: "words", from: selection.anchor, to: selection.focus }).map(placeKey))
    : NO_MARKS;

const wordButton = (root: HTMLElement | null, { phrase, word }: WordPlace) =>
  root?.querySelector<HTMLElement>(`[data-target-phrase="${phrase}"][data-target-word="${word}"]`) ?? null;

export function TranscriptPanel() {
  const { store, playback, platform, transcript } = useEditor();
  const { openMenu, run } = useCommands();
  const { view, document, locked, deriving, busy } = useSnapshot();
  const phrases = view.captions.phrases;
  const litWord = usePlaybackValue(({ playhead }) => wordPlaceAt(phrases, playhead));
  const removals = view.edit.removals;
  const layout = wordLayoutKey(removals, phrases);
  const [marked, setMarked] = useLayoutBound(layout, NO_MARKS);
  const [editing, setEditing] = useLayoutBound<WordPlace | null>(layout, null);
  const [selection, setSelection] = useLayoutBound<WordSelection | null>(layout, null);
  // The words are one stop of the Tab key: the word last gone to holds it, the arrows move it.
  const [rover, setRover] = useLayoutBound<WordPlace | null>(layout, null);
  const [marking, setMarking] = useState(false);
  const [search, setSearch] = useState("");
  const [replacing, setReplacing] = useState(false);
  const [offer, setOffer] = useState<CorrectionOffer | null>(null);
  const root = useRef<HTMLDivElement>(null);
  const dragging = useRef(false);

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

  const openEditing = (place: WordPlace) => {
    if (!captionsHeld) setEditing(place);
  };
  const latestOpen = useRef(openEditing);
  useEffect(() => {
    latestOpen.current = openEditing;
  });
  useEffect(() => transcript.attach({ editWord: (at) => latestOpen.current(at) }), [transcript]);

  // A press on a word may be dragged over others; it ends wherever the button comes up.
  useEffect(() => {
    const release = () => {
      dragging.current = false;
    };
    window.addEventListener("pointerup", release);
    return () => window.removeEventListener("pointerup", release);
  }, []);

  const lit = litWord === "" ? -1 : Number(litWord.split(":")[0]);
  useEffect(() => {
    if (lit >= 0) root.current?.querySelector(`[data-phrase="${lit}"]`)?.scrollIntoView?.({ block: "nearest" });
  }, [lit]);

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

  const pressWord = (event: PointerEvent, place: WordPlace) => {
    if (event.button !== 0 || marking || event.altKey) return;
    dragging.current = true;
    setSelection(event.shiftKey && selection ? { ...selection, focus: place } : { anchor: place, focus: place });
  };

  const dragOver = (place: WordPlace) => {
    if (dragging.current && selection) setSelection({ ...selection, focus: place });
  };

  const keyOnWord = (event: KeyboardEvent, place: WordPlace) => {
    const plain = !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey;
    const next = plain ? wordAfterKey(phrases, place, event.key) : null;
    if (next) {
      event.preventDefault();
      setRover(next);
      wordButton(root.current, next)?.focus();
    } else if (event.key === "F2") openEditing(place);
    else if (event.key === "Escape" && selection) {
      event.preventDefault();
      setSelection(null);
    } else if (event.shiftKey && (event.key === "ArrowLeft" || event.key === "ArrowRight")) {
      event.preventDefault();
      const focus = selection?.focus ?? place;
      const next = neighbourWord(phrases, focus, event.key === "ArrowLeft" ? -1 : 1);
      if (!next) return;
      setSelection({ anchor: selection?.anchor ?? place, focus: next });
      wordButton(root.current, next)?.focus();
    }
  };

  // Delete and Backspace take the selected words out of the video, as the toolbar's button does.
  const keyInPanel = (event: KeyboardEvent) => {
    const plain = !event.shiftKey && !event.altKey && !event.ctrlKey && !event.metaKey;
    if (!plain || (event.key !== "Delete" && event.key !== "Backspace")) return;
    if (!selection || isTyping(event.target, event.key)) return;
    // Handled here even when refused, so that the key does not delete what is chosen elsewhere.
    event.preventDefault();
    run("transcript.word.remove", selectionTarget(selection));
  };

  const selected = selectedKeys(phrases, selection);
  const stop = rover ?? endWord(phrases, 1);
  const menuOnWord = (event: MouseEvent, place: WordPlace) => {
    // Inside a selection of several words the menu acts on them all; elsewhere on the word alone.
    if (!selection || selected.size < 2 || !selected.has(placeKey(place))) return;
    event.preventDefault();
    event.stopPropagation();
    openMenu({ x: event.clientX, y: event.clientY, target: selectionTarget(selection) });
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
    <div
      ref={root}
      data-editor-surface="transcript"
      className="flex min-h-full flex-col gap-2 p-3 text-sm"
      onKeyDown={keyInPanel}
    >
      <SearchBox label="Search the transcript" placeholder="Find a word" value={search} onChange={setSearch} />
      <div className="flex flex-wrap gap-1">
        <Button
          variant="outline"
          size="sm"
          aria-pressed={replacing}
          disabled={captionsHeld !== null}
          title={captionsHeld ?? undefined}
          onClick={() => setReplacing(!replacing)}
        >
          Replace words
        </Button>
        {hold.editable && (
          <Button
            variant="outline"
            size="sm"
            aria-pressed={marking}
            onClick={() => {
              setMarking(!marking);
              setSelection(null);
            }}
          >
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
          className="h-auto w-full justify-start whitespace-normal text-left"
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
      {replacing && !captionsHeld && <ReplaceBar phrases={phrases} search={search} />}
      {deriving && <p className="text-muted-foreground">Working out what that means for the timings.</p>}
      {offer && <CorrectionOfferBar offer={offer} onAccept={acceptOffer} onDismiss={() => setOffer(null)} />}
      {/* The column scrolls as a whole, the words with what to do with them. */}
      <div role="group" aria-label="Words" className="flex-1 leading-7">
        {phrases.map((phrase, p) => (
          <PhraseText
            key={p}
            phrase={phrase}
            index={p}
            dimmed={dimmed.has(p)}
            bySplit={phrase.words.length > 0 && splits.has(Math.round(phrase.words[0].sourceRange.start))}
            litWord={litWord.startsWith(`${p}:`) ? Number(litWord.split(":")[1]) : null}
            marked={marked}
            selected={selected}
            editing={editing?.phrase === p ? editing.word : null}
            tabStop={stop?.phrase === p ? stop.word : null}
            handlers={{
              onClick: clickWord,
              onPress: pressWord,
              onEnter: dragOver,
              onKey: keyOnWord,
              onFocus: setRover,
              onMenu: menuOnWord,
              onEdit: openEditing,
              onCommit: commit,
              onCancel: () => setEditing(null),
            }}
          />
        ))}
      </div>
      {/* Below the words, so that a press on a word never moves the words. */}
      {hold.editable && !marking && (
        <WordToolbar phrases={phrases} selection={selection} onClear={() => setSelection(null)} captionsHeld={captionsHeld} />
      )}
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
