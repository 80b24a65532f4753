// Asking the account service which caption word of each phrase to light up.
import type { CaptionPhrase } from "./document-captions";

const MOST_PHRASES = 2000;
const MOST_WORDS = 200;
export const WAIT_FOR_SAVING = "Wait for your changes to finish saving.";
export const TOO_LONG_FOR_KEY_WORDS = "This clip is too long to pick key words for in one go.";

/** Why the key words cannot be asked for now, or null. */
export function keyWordsAskReason(saved: boolean, phrases: readonly CaptionPhrase[]): string | null {
  if (!saved) return WAIT_FOR_SAVING;
  if (phrases.length > MOST_PHRASES || phrases.some((phrase) => phrase.words.length > MOST_WORDS)) return TOO_LONG_FOR_KEY_WORDS;
  return null;
}

/** Every phrase's word texts, hidden ones included, so that the answer's indices match the document. */
export const keyWordLines = (phrases: readonly CaptionPhrase[]) => phrases.map((phrase) => phrase.words.map((word) => word.text));

/** The answer's picks; anything but a list counts as none. */
export const picksOf = (answer: unknown): unknown[] => {
  const picks = typeof answer === "object" && answer !== null ? (answer as { picks?: unknown }).picks : undefined;
  return Array.isArray(picks) ? picks : [];
};
