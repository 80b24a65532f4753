// The transcript panel's rules: what it says, correcting and replacing words, cutting, and word timing.
import { lockedTrackReason } from "./held";
import { type EditCommand, uncutParts, viewSpan } from "./change";
import { SHORTEST_WORD_MS, wordBounds } from "./caption-moves";
import type { ClipDocument, StartEnd } from "./document";
import type { CaptionPhrase, CaptionWord } from "./document-captions";
import { WHOLE_CLIP } from "./sequence";
import type { CorrectWord, WordPlace } from "./captions-rules";
import { normaliseWord, replaceKeepingPunctuation } from "./word-text";

export const LONG_SILENCE_MS = 2000;
const WORD_STEP_WITHOUT_FRAME_RATE_MS = 10;

export type Batch = Extract<EditCommand, { kind: "batch" }>;

/** What the panel says when the clip has no caption phrases. */
export function emptyTranscriptText(state: { transcribed: boolean; prepared: boolean }): string {
  if (!state.transcribed) {
    return "This project was made with transcription off, so there are no words here. Everything else in the editor works without them.";
  }
  if (state.prepared) return "This clip has no words in it. Everything else in the editor works without them.";
  return "The transcript is still being worked out. Nothing else is waiting on it.";
}

/** A word's title: its start as minutes:seconds, and whether it is left out of the captions. */
export function wordTitle(word: Pick<CaptionWord, "range" | "hidden">): string {
  const seconds = Math.round(word.range.start / 1000);
  const time = `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
  return word.hidden ? `${time} · not in the captions` : time;
}

const correctWord = (place: WordPlace, text: string): CorrectWord => ({ kind: "correctWord", ...place, text });

export interface CorrectionOffer {
  text: string;
  /** "Correct all {n}", null without other words to correct. */
  correctAllLabel: string | null;
  /** "Correct all, and remember" or "Remember it", null without a vocabulary. */
  rememberLabel: string | null;
  /** The other words given the new text, each inside its own punctuation. */
  correctAll: Batch | null;
  remember: { heard: string; meant: string } | null;
}

/**
 * Committing a retyped word: the correction to run and the offer to show after it (null when
 * nothing else to offer), or null when nothing changes.
 */
export function commitRetypedWord(
  phrases: readonly CaptionPhrase[],
  place: WordPlace,
  typed: string,
  vocabularyOffered: boolean,
): { command: CorrectWord; offer: CorrectionOffer | null } | null {
  const word = phrases[place.phrase]?.words[place.word];
  const text = typed.trim();
  if (!word || !text || text === word.text) return null;
  const heard = normaliseWord(word.text);
  const others = heard
    ? phrases.flatMap((phrase, p) =>
        phrase.words
          .map((other, w) => ({ other, place: { phrase: p, word: w } }))
          .filter(
            ({ other, place: at }) =>
              !(at.phrase === place.phrase && at.word === place.word) && normaliseWord(other.text) === heard,
          ),
      )
    : [];
  const command = correctWord(place, text);
  if (others.length === 0 && !vocabularyOffered) return { command, offer: null };
  const many = others.length !== 1;
  return {
    command,
    offer: {
      text:
        others.length > 0
          ? `“${word.text}” is said ${others.length} more ${many ? "times" : "time"}. Correct ${many ? "them" : "it"} to “${text}” too?`
          : `Correct “${word.text}” to “${text}” in every transcript from now on?`,
      correctAllLabel: others.length > 0 ? `Correct all ${others.length + 1}` : null,
      rememberLabel: vocabularyOffered ? (others.length > 0 ? "Correct all, and remember" : "Remember it") : null,
      correctAll:
        others.length > 0
          ? {
              kind: "batch",
              describing: "correcting a word everywhere",
              commands: others.map(({ other, place: at }) => correctWord(at, replaceKeepingPunctuation(other.text, text))),
            }
          : null,
      remember: vocabularyOffered ? { heard, meant: text } : null,
    },
  };
}

/** "Replace all": every whole word matching the search, given the replacement inside its punctuation. */
export function replaceAll(phrases: readonly CaptionPhrase[], search: string, replacement: string): Batch | null {
  const find = search.trim();
  const replaceWith = replacement.trim();
  const wanted = normaliseWord(find);
  if (!find || !replaceWith || !wanted) return null;
  const commands = phrases.flatMap((phrase, p) =>
    phrase.words.flatMap((word, w) => {
      if (normaliseWord(word.text) !== wanted) return [];
      const text = replaceKeepingPunctuation(word.text, replaceWith);
      return text === word.text ? [] : [correctWord({ phrase: p, word: w }, text)];
    }),
  );
  return commands.length > 0 ? { kind: "batch", describing: `replacing “${find}”`, commands } : null;
}

export const replaceAllLabel = (batch: Batch | null) => `Replace all (${batch?.commands.length ?? 0})`;

/** The phrases a search dims: those with no word containing it (letter case ignored). */
export function dimmedPhrases(phrases: readonly CaptionPhrase[], search: string): Set<number> {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return new Set();
  return new Set(
    phrases.flatMap((phrase, p) => (phrase.words.some((word) => word.text.toLowerCase().includes(wanted)) ? [] : [p])),
  );
}

/**
 * Whether a cut can run, with the reason shown when it cannot (none while timings are worked out).
 * `leavesNothing` says whether the new cut list would take out the whole clip.
 */
export function cutState(state: { deriving: boolean; videoLocked: boolean; leavesNothing: boolean }): {
  off: boolean;
  reason: string | null;
} {
  if (state.deriving) return { off: true, reason: null };
  if (state.videoLocked) return { off: true, reason: lockedTrackReason("Video") };
  return state.leavesNothing ? { off: true, reason: WHOLE_CLIP } : { off: false, reason: null };
}

/** Whether cutting these recording ranges would leave nothing of the clip. */
export const cutLeavesNothing = (view: ClipDocument, cuts: readonly StartEnd[]) => uncutParts(viewSpan(view), cuts).length === 0;

/** A cut always carries every removal: those made so far, then the new ones. */
export const cutWith = (removals: readonly StartEnd[], added: readonly StartEnd[]) => [...removals, ...added];

/** The recording's silences long enough to offer cutting. */
export const longSilences = (silences: readonly StartEnd[] | null) =>
  (silences ?? []).filter((silence) => silence.end - silence.start >= LONG_SILENCE_MS);

export const silencesBarText = (count: number) =>
  `${count} silent ${count === 1 ? "stretch" : "stretches"} over two seconds. Cut them all.`;

export type WordTimingStep = Extract<EditCommand, { kind: "wordTiming" }>;

export type WordEdge = "start" | "end";
export type StepWay = "earlier" | "later";

/** One frame of a word's timing, in whole ms. */
export const wordStepMs = (frameRate: number | null) =>
  frameRate && frameRate > 0 ? Math.round(1000 / frameRate) : WORD_STEP_WITHOUT_FRAME_RATE_MS;

/** A word's edge moved one frame, or null when its neighbours or its own length stop it. */
export function stepWordEdge(
  phrases: readonly CaptionPhrase[],
  place: WordPlace,
  edge: WordEdge,
  way: StepWay,
  at: { clipLengthMs: number; frameRate: number | null },
): WordTimingStep | null {
  const word = phrases[place.phrase]?.words[place.word];
  if (!word) return null;
  const { earliest, latest } = wordBounds(phrases, place.phrase, place.word, at.clipLengthMs);
  const frame = wordStepMs(at.frameRate);
  const by = way === "earlier" ? -frame : frame;
  const { start, end } = word.range;
  const allowed =
    edge === "start"
      ? way === "earlier"
        ? start - frame >= earliest
        : start + frame <= end - SHORTEST_WORD_MS
      : way === "earlier"
        ? end - frame >= start + SHORTEST_WORD_MS
        : end + frame <= latest;
  if (!allowed) return null;
  const shift = word.shift ?? { startMs: 0, endMs: 0 };
  return {
    kind: "wordTiming",
    word,
    startShiftMs: shift.startMs + (edge === "start" ? by : 0),
    endShiftMs: shift.endMs + (edge === "end" ? by : 0),
  };
}

/** Repeated steps on one word merge into one undo step under this key. */
export const wordTimingKey = (word: Pick<CaptionWord, "sourceRange">) => `timing:${Math.round(word.sourceRange.start)}`;

/** The word before or after a word, across captions; null at either end. */
export function neighbourWord(phrases: readonly CaptionPhrase[], place: WordPlace, way: -1 | 1): WordPlace | null {
  const words = phrases[place.phrase]?.words;
  if (!words) return null;
  if (words[place.word + way]) return { phrase: place.phrase, word: place.word + way };
  for (let p = place.phrase + way; p >= 0 && p < phrases.length; p += way) {
    const count = phrases[p].words.length;
    if (count > 0) return { phrase: p, word: way === 1 ? 0 : count - 1 };
  }
  return null;
}

/** The first word of the phrase `way` phrases from `place`'s that has words, or null. */
function neighbourPhrase(phrases: readonly CaptionPhrase[], place: WordPlace, way: -1 | 1): WordPlace | null {
  for (let p = place.phrase + way; p >= 0 && p < phrases.length; p += way) {
    if (phrases[p].words.length > 0) return { phrase: p, word: 0 };
  }
  return null;
}

/** The first word of the transcript, or with `way` -1 the last; null when it has none. */
export function endWord(phrases: readonly CaptionPhrase[], way: -1 | 1): WordPlace | null {
  const edge = { phrase: way === 1 ? -1 : phrases.length, word: 0 };
  const found = neighbourPhrase(phrases, edge, way);
  return found && way === -1 ? { ...found, word: phrases[found.phrase].words.length - 1 } : found;
}

/**
 * Where a key moves the transcript's one keyboard stop from `place`: a word along with the
 * left and right arrows, to the next or previous caption's first word with down and up, the ends with Home and End.
 * Null for any other key, or past either end.
 */
export function wordAfterKey(phrases: readonly CaptionPhrase[], place: WordPlace, key: string): WordPlace | null {
  switch (key) {
    case "ArrowLeft":
      return neighbourWord(phrases, place, -1);
    case "ArrowRight":
      return neighbourWord(phrases, place, 1);
    case "ArrowUp":
      return neighbourPhrase(phrases, place, -1);
    case "ArrowDown":
      return neighbourPhrase(phrases, place, 1);
    case "Home":
      return endWord(phrases, 1);
    case "End":
      return endWord(phrases, -1);
    default:
      return null;
  }
}

/** What the panel's marks, retyping and selection hold to: they are cleared when this changes. */
export function wordLayoutKey(removals: readonly { range: StartEnd }[], phrases: readonly CaptionPhrase[]): string {
  return JSON.stringify([removals.map(({ range }) => [range.start, range.end]), phrases.map((phrase) => phrase.words.length)]);
}
