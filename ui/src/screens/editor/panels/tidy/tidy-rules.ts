// Filler words and long pauses the Tidy panel offers to cut, and the cuts it puts back.
import { uncutParts } from "../../model/change";
import type { EditRemoval, StartEnd } from "../../model/document";
import type { CaptionPhrase, CaptionWord } from "../../model/document-captions";

export const FILLER_WORDS = ["um", "uh", "erm", "ah", "er", "hmm", "like", "basically", "actually", "literally", "honestly"];
export const PAUSE_LONGER_THAN_MS = 700;
export const PAUSE_KEEPS_MS = 250;

export interface TidyItem {
  kind: "filler" | "pause";
  /** What is cut, in recording ms. */
  range: StartEnd;
  /** Where it starts on the clip. */
  atMs: number;
  label: string;
}

/** A word as compared with the filler words: lower-cased, without the punctuation around it. */
export const bareWord = (text: string) => text.toLowerCase().replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "");

const spokenWords = (phrases: readonly CaptionPhrase[]): CaptionWord[] =>
  phrases.flatMap((phrase) => phrase.words).sort((a, b) => a.sourceRange.start - b.sourceRange.start);

const seconds = (ms: number) => `${(ms / 1000).toFixed(1)} s`;

export function fillerItems(phrases: readonly CaptionPhrase[]): TidyItem[] {
  return spokenWords(phrases)
    .filter((word) => FILLER_WORDS.includes(bareWord(word.text)))
    .map((word) => ({ kind: "filler", range: word.sourceRange, atMs: word.range.start, label: word.text }));
}

/** Gaps between words longer than `longerThanMs`, each cut up to `keepsMs` before the next word. */
export function pauseItems(phrases: readonly CaptionPhrase[], longerThanMs: number, keepsMs: number): TidyItem[] {
  const words = spokenWords(phrases);
  return words.slice(1).flatMap((next, i): TidyItem[] => {
    const before = words[i];
    const gap = next.sourceRange.start - before.sourceRange.end;
    const end = next.sourceRange.start - keepsMs;
    if (gap <= longerThanMs || end <= before.sourceRange.end) return [];
    return [{ kind: "pause", range: { start: before.sourceRange.end, end }, atMs: before.range.end, label: seconds(gap) }];
  });
}

const isCut = (range: StartEnd, cuts: readonly StartEnd[]) => uncutParts(range, cuts).length === 0;

/** The items not yet cut. */
export const openItems = (items: readonly TidyItem[], removals: readonly EditRemoval[]) =>
  items.filter(
    (item) =>
      !isCut(
        item.range,
        removals.map((removal) => removal.range),
      ),
  );

/** How a cut already made is listed: the filler or pause it took out, else its length. */
export function removalLabel(removal: EditRemoval, items: readonly TidyItem[]): string {
  const inside = items.filter((item) => isCut(item.range, [removal.range]));
  return inside.length > 0 ? inside.map((item) => item.label).join(", ") : seconds(removal.range.end - removal.range.start);
}

/** Every cut made so far but the given one. */
export const cutsWithout = (removals: readonly EditRemoval[], index: number): StartEnd[] =>
  removals.filter((_, i) => i !== index).map((removal) => removal.range);
