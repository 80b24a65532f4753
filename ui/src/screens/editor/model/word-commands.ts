// What the caption and word commands offer and run, over the words a word or words target names.
import { type BreakKind, type EditCommand, highlightColour, ownColour } from "./change";
import type { Marker, StartEnd } from "./document";
import type { CaptionHighlight, CaptionLook, CaptionPhrase, CaptionWord } from "./document-captions";
import { WHOLE_CLIP } from "./sequence";
import { type ColourWord, keyWordColour, type WordPlace } from "./captions-rules";
import { type EditorHold, heldReason, type TrackName } from "./held";
import { rangeKeepingLength, SHORTEST_ADDITION_MS } from "./placing";
import type { Batch } from "./transcript-rules";
import { normaliseWord } from "./word-text";

export type WordTarget = { kind: "word"; at: WordPlace } | { kind: "words"; from: WordPlace; to: WordPlace } | { kind: "other" };

export type Availability = { state: "available" } | { state: "hidden" } | { state: "disabled"; reason: string };

const AVAILABLE: Availability = { state: "available" };
const HIDDEN: Availability = { state: "hidden" };
const disabled = (reason: string): Availability => ({ state: "disabled", reason });

const MOST_NEW_HIGHLIGHTS = 10;
const LONGEST_MARKER_NAME = 60;
const LONGEST_TEXT_LINE = 500;

export interface TargetedWord extends WordPlace {
  value: CaptionWord;
}

const exists = (phrases: readonly CaptionPhrase[], place: WordPlace) => phrases[place.phrase]?.words[place.word] !== undefined;
const isBefore = (a: WordPlace, b: WordPlace) => a.phrase < b.phrase || (a.phrase === b.phrase && a.word < b.word);

/** The words a target names, in reading order; none when an end does not exist. */
export function targetedWords(phrases: readonly CaptionPhrase[], target: WordTarget): TargetedWord[] {
  if (target.kind === "other") return [];
  const [from, to] =
    target.kind === "word"
      ? [target.at, target.at]
      : isBefore(target.to, target.from)
        ? [target.to, target.from]
        : [target.from, target.to];
  if (!exists(phrases, from) || !exists(phrases, to)) return [];
  const words: TargetedWord[] = [];
  for (let p = from.phrase; p <= to.phrase; p += 1) {
    const last = p === to.phrase ? to.word : phrases[p].words.length - 1;
    for (let w = p === from.phrase ? from.word : 0; w <= last; w += 1)
      words.push({ phrase: p, word: w, value: phrases[p].words[w] });
  }
  return words;
}

export interface WordCommandState {
  phrases: readonly CaptionPhrase[];
  target: WordTarget;
  hold: EditorHold;
  lockedTracks: ReadonlySet<TrackName>;
}

/** Hidden without a word target, disabled without words, else the held rule of the track (none: only the holds). */
export function wordRule(state: WordCommandState, track: TrackName | null): Availability {
  if (state.target.kind === "other") return HIDDEN;
  if (targetedWords(state.phrases, state.target).length === 0) return disabled("Select some words in the transcript first.");
  const held = heldReason(state.hold, track && state.lockedTracks.has(track) ? track : null);
  return held ? disabled(held) : AVAILABLE;
}

/** The rule, then the command's own refusal when the rule lets it through. */
const unless = (rule: Availability, refusal: string | null): Availability =>
  rule.state === "available" && refusal ? disabled(refusal) : rule;

const counted = (count: number, one: string, many: string) => (count === 1 ? one : `${count} ${many}`);

export function captionsToggle(state: WordCommandState, enabled: boolean) {
  const held = heldReason(state.hold, state.lockedTracks.has("Captions") ? "Captions" : null);
  return {
    label: enabled ? "Hide captions" : "Show captions",
    availability: held ? disabled(held) : state.phrases.length === 0 ? disabled("This clip has no words to caption.") : AVAILABLE,
    run: { kind: "captionsEnabled", enabled: !enabled } satisfies EditCommand,
  };
}

export function toggleCaption(state: WordCommandState) {
  const words = targetedWords(state.phrases, state.target);
  const allHidden = words.length > 0 && words.every(({ value }) => value.hidden);
  return {
    label: allHidden ? "Put back in the captions" : "Take out of the captions only",
    availability: wordRule(state, "Captions"),
    run: { kind: "hideWords", words: words.map(({ value }) => value), hidden: !allHidden } satisfies EditCommand,
  };
}

type BreakCommand = Extract<EditCommand, { kind: "captionBoundary" }>;

const breakAt = (word: CaptionWord, to: BreakKind): BreakCommand => ({ kind: "captionBoundary", word, to });

export function splitCaption(state: WordCommandState) {
  const [first] = targetedWords(state.phrases, state.target);
  return {
    label: "Start a new caption here",
    availability: unless(wordRule(state, "Captions"), first?.word === 0 ? "This word already starts a caption." : null),
    run: first ? breakAt(first.value, "split") : null,
  };
}

export function joinCaption(state: WordCommandState) {
  const [first] = targetedWords(state.phrases, state.target);
  return {
    label: "Join to the caption before",
    availability: unless(wordRule(state, "Captions"), first?.phrase === 0 ? "This is the first caption." : null),
    run: first ? breakAt(state.phrases[first.phrase].words[0], "join") : null,
  };
}

const phrasesOfWords = (words: readonly TargetedWord[]) => [...new Set(words.map((word) => word.phrase))];

export function mergeCaptions(state: WordCommandState) {
  const phrases = phrasesOfWords(targetedWords(state.phrases, state.target));
  const run: Batch = {
    kind: "batch",
    describing: "merging captions",
    commands: phrases.slice(1).map((phrase) => breakAt(state.phrases[phrase].words[0], "join")),
  };
  return {
    label: "Merge into one caption",
    availability: unless(wordRule(state, "Captions"), phrases.length < 2 ? "These words are already one caption." : null),
    run,
  };
}

export function resetBreaks(state: WordCommandState, boundaries: readonly { sourceStartMs: number }[]) {
  const broken = targetedWords(state.phrases, state.target).filter(({ value }) =>
    boundaries.some((boundary) => boundary.sourceStartMs === Math.round(value.sourceRange.start)),
  );
  const run: Batch = {
    kind: "batch",
    describing: "resetting caption breaks",
    commands: broken.map(({ value }) => breakAt(value, "auto")),
  };
  return {
    label: "Let the template break these captions",
    availability: unless(wordRule(state, "Captions"), broken.length === 0 ? "Nobody broke these captions by hand." : null),
    run,
  };
}

export interface HighlightState extends WordCommandState {
  highlights: readonly CaptionHighlight[];
  look: Pick<CaptionLook, "highlightColor"> | null;
}

const colouring = (words: readonly TargetedWord[], color: string | null): ColourWord[] =>
  words.map(({ phrase, word }) => ({ kind: "colourWord", phrase, word, color }));

export function highlightWords(state: HighlightState) {
  const words = targetedWords(state.phrases, state.target);
  const run: Batch = {
    kind: "batch",
    describing: "highlighting words",
    commands: colouring(words, keyWordColour(state.look)),
  };
  return { label: `Highlight ${counted(words.length, "word", "words")}`, availability: wordRule(state, "Captions"), run };
}

/** The normalised texts of the targeted words not yet highlighted everywhere, each once, in order. */
function newHighlightTexts(state: HighlightState): string[] {
  const present = new Set(state.highlights.map((entry) => normaliseWord(entry.text)));
  const texts = targetedWords(state.phrases, state.target).map(({ value }) => normaliseWord(value.text));
  return [...new Set(texts)].filter((text) => text && !present.has(text));
}

export function highlightEverywhere(state: HighlightState) {
  const texts = newHighlightTexts(state);
  const color = keyWordColour(state.look);
  return {
    label:
      texts.length > MOST_NEW_HIGHLIGHTS
        ? `Highlight the first ${MOST_NEW_HIGHLIGHTS} wherever they are said`
        : "Highlight wherever it is said",
    availability: unless(wordRule(state, "Captions"), texts.length === 0 ? "Already highlighted wherever it is said." : null),
    run: {
      kind: "captionHighlights",
      highlights: [...state.highlights, ...texts.slice(0, MOST_NEW_HIGHLIGHTS).map((text) => ({ text, color }))],
    } satisfies EditCommand,
  };
}

export function clearHighlight(state: HighlightState) {
  const words = targetedWords(state.phrases, state.target);
  const own = words.filter(({ value }) => ownColour(value, state.highlights) !== null);
  const refusal =
    own.length > 0
      ? null
      : words.some(({ value }) => value.color !== null && highlightColour(value.text, state.highlights) !== null)
        ? "Highlighted wherever it is said. Stop that instead."
        : "None of these words is highlighted.";
  const run: Batch = { kind: "batch", describing: "clearing highlights", commands: colouring(own, null) };
  return { label: "Clear highlight", availability: unless(wordRule(state, "Captions"), refusal), run };
}

export function stopHighlightEverywhere(state: HighlightState) {
  const texts = new Set(targetedWords(state.phrases, state.target).map(({ value }) => normaliseWord(value.text)));
  const kept = state.highlights.filter((entry) => !texts.has(normaliseWord(entry.text)));
  return {
    label: "Stop highlighting wherever it is said",
    availability: unless(
      wordRule(state, "Captions"),
      kept.length === state.highlights.length ? "Not highlighted wherever it is said." : null,
    ),
    run: { kind: "captionHighlights", highlights: kept } satisfies EditCommand,
  };
}

export function removeWords(
  state: WordCommandState,
  removals: readonly StartEnd[],
  leavesNothing: (cuts: readonly StartEnd[]) => boolean,
) {
  const words = targetedWords(state.phrases, state.target);
  const cuts = [...removals, ...words.map(({ value }) => value.sourceRange)];
  return {
    label: words.length === 1 ? "Remove word from the video" : `Remove ${words.length} words from the video`,
    availability: unless(wordRule(state, "Video"), leavesNothing(cuts) ? WHOLE_CLIP : null),
    run: { kind: "cut", ranges: cuts } satisfies EditCommand,
  };
}

const joinedText = (words: readonly TargetedWord[], longest: number) =>
  [...words.map(({ value }) => value.text).join(" ")].slice(0, longest).join("");

/** "Mark these words": the markers with a new one over the words, named by them, in time order. */
export function markWords(markers: readonly Marker[], words: readonly TargetedWord[]): EditCommand {
  const first = words[0].value.range;
  const last = words[words.length - 1].value.range;
  const marker: Marker = {
    id: "new-marker",
    atMs: Math.round(first.start),
    durationMs: words.length > 1 ? Math.round(last.end - first.start) : 0,
    name: joinedText(words, LONGEST_MARKER_NAME),
    description: "",
    category: "general",
    notes: [],
    resolved: false,
  };
  return { kind: "markers", markers: [...markers, marker].sort((a, b) => a.atMs - b.atMs), describing: "marking words" };
}

/**
 * "Put these words on screen as text": the line's id, text and range, at least 500 ms long and
 * moved earlier when that would pass the clip's end.
 */
export function wordsTextLine(words: readonly TargetedWord[], overlayCount: number, clipLengthMs: number) {
  const start = Math.round(words[0].value.range.start);
  const end = Math.round(Math.max(words[words.length - 1].value.range.end, start + SHORTEST_ADDITION_MS));
  return {
    id: `overlay-${overlayCount}`,
    text: joinedText(words, LONGEST_TEXT_LINE),
    range: rangeKeepingLength(start, end - start, clipLengthMs),
  };
}

/** "Set In and Out to these words". */
export const wordsRange = (words: readonly TargetedWord[]): StartEnd => ({
  start: words[0].value.range.start,
  end: words[words.length - 1].value.range.end,
});
