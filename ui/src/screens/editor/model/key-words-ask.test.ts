import { describe, expect, it } from "vitest";
import { phrasesOf } from "./document-fixture";
import { keyWordLines, keyWordsAskReason, picksOf, TOO_LONG_FOR_KEY_WORDS, WAIT_FOR_SAVING } from "./key-words-ask";

const words = (count: number) => Array.from({ length: count }, (_, i) => `w${i}`);

describe("asking for key words", () => {
  it.each([
    ["a saved clip", true, phrasesOf([words(200)]), null],
    ["unsaved changes", false, phrasesOf([words(3)]), WAIT_FOR_SAVING],
    ["a phrase of 201 words", true, phrasesOf([words(201)]), TOO_LONG_FOR_KEY_WORDS],
    ["2001 phrases", true, phrasesOf(Array.from({ length: 2001 }, () => ["a"])), TOO_LONG_FOR_KEY_WORDS],
  ])("with %s", (_case, saved, phrases, reason) => {
    expect(keyWordsAskReason(saved, phrases)).toBe(reason);
  });

  it("sends every word, hidden ones too, and reads picks only from a list", () => {
    const phrases = phrasesOf([["Hello", "there"], ["again"]]);
    phrases[0].words[1].hidden = true;
    expect(keyWordLines(phrases)).toEqual([["Hello", "there"], ["again"]]);
    expect(picksOf({ picks: [{ phrase: 0, word: 1 }] })).toEqual([{ phrase: 0, word: 1 }]);
    expect(picksOf({ picks: "0:1" })).toEqual([]);
    expect(picksOf(null)).toEqual([]);
  });
});
