// Caption words found by where they start in the recording, and their colours.
import type { ClipDocument } from "../document";
import type { CaptionHighlight, CaptionWord } from "../document-captions";
import { ms } from "./wire-forms";

export const wordKey = (word: CaptionWord) => ms(word.sourceRange.start);

export function wordByKey(view: ClipDocument, key: number): CaptionWord | undefined {
  for (const phrase of view.captions.phrases) for (const word of phrase.words) if (wordKey(word) === key) return word;
  return undefined;
}

const bareText = (text: string) => text.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "").toLowerCase();

/** The colour the highlights give a word's text, if any. */
export function highlightColour(text: string, highlights: readonly CaptionHighlight[]): string | null {
  const bare = bareText(text);
  return highlights.find((highlight) => bareText(highlight.text) === bare)?.color ?? null;
}

/** A word's colour, unless it is only the one its highlight gives it. */
export function ownColour(word: CaptionWord, highlights: readonly CaptionHighlight[]): string | null {
  if (word.color === null) return null;
  const highlighted = highlightColour(word.text, highlights);
  return highlighted !== null && highlighted.toLowerCase() === word.color.toLowerCase() ? null : word.color;
}
export function compileWordList<T>(
  view: ClipDocument,
  words: readonly CaptionWord[],
  make: (word: CaptionWord) => T | null,
): T[] {
  const seen = new Set<number>();
  const out: T[] = [];
  for (const word of words) {
    const key = wordKey(word);
    const present = wordByKey(view, key);
    if (seen.has(key) || !present) continue;
    seen.add(key);
    const item = make(present);
    if (item !== null) out.push(item);
  }
  return out;
}
