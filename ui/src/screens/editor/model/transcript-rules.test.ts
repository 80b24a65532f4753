import { describe, expect, it } from "vitest";
import { phrasesOf } from "../transcript/phrases.fixture";
import {
  commitRetypedWord,
  cutState,
  cutWith,
  dimmedPhrases,
  emptyTranscriptText,
  longSilences,
  neighbourWord,
  replaceAll,
  replaceAllLabel,
  silencesBarText,
  stepWordEdge,
  wordLayoutKey,
  wordAfterKey,
  wordTitle,
} from "./transcript-rules";

describe("what the panel says", () => {
  it.each([
    [{ transcribed: false, prepared: true }, /transcription off/],
    [{ transcribed: true, prepared: true }, /^This clip has no words in it\./],
    [{ transcribed: true, prepared: false }, /still being worked out/],
  ])("with no phrases, %o", (state, text) => expect(emptyTranscriptText(state)).toMatch(text));

  it.each([
    [{ range: { start: 65_400, end: 66_000 }, hidden: false }, "1:05"],
    [{ range: { start: 9_600, end: 9_900 }, hidden: true }, "0:10 · not in the captions"],
  ])("a word's title %#", (word, title) => expect(wordTitle(word)).toBe(title));

  it("dims the phrases without the search text, in any case", () => {
    const phrases = phrasesOf("Hello there", "nothing", "othello");
    expect([...dimmedPhrases(phrases, " HELLO ")]).toEqual([1]);
    expect(dimmedPhrases(phrases, "  ").size).toBe(0);
  });
});

describe("correcting a retyped word", () => {
  const phrases = phrasesOf("Hello, world", "hello again", "HELLO! and hello?");
  const first = { phrase: 0, word: 0 };

  it("corrects the word and offers the others with their own punctuation", () => {
    const committed = commitRetypedWord(phrases, first, "  Hi ", false);
    expect(committed?.command).toEqual({ kind: "correctWord", phrase: 0, word: 0, text: "Hi" });
    expect(committed?.offer).toMatchObject({
      text: "“Hello,” is said 3 more times. Correct them to “Hi” too?",
      correctAllLabel: "Correct all 4",
      rememberLabel: null,
      remember: null,
    });
    expect(committed?.offer?.correctAll).toEqual({
      kind: "batch",
      describing: "correcting a word everywhere",
      commands: [
        { kind: "correctWord", phrase: 1, word: 0, text: "Hi" },
        { kind: "correctWord", phrase: 2, word: 0, text: "Hi!" },
        { kind: "correctWord", phrase: 2, word: 2, text: "Hi?" },
      ],
    });
  });

  it.each([
    [
      "one other, with a vocabulary",
      phrasesOf("teh cat", "teh."),
      true,
      {
        text: "“teh” is said 1 more time. Correct it to “the” too?",
        correctAllLabel: "Correct all 2",
        rememberLabel: "Correct all, and remember",
        remember: { heard: "teh", meant: "the" },
      },
    ],
    [
      "no other, with a vocabulary",
      phrasesOf("Teh, cat"),
      true,
      {
        text: "Correct “Teh,” to “the” in every transcript from now on?",
        correctAllLabel: null,
        rememberLabel: "Remember it",
        correctAll: null,
        remember: { heard: "teh", meant: "the" },
      },
    ],
  ])("offers for %s", (_label, words, vocabulary, offer) =>
    expect(commitRetypedWord(words, first, "the", vocabulary)?.offer).toMatchObject(offer),
  );

  it("offers nothing with no other word and no vocabulary", () =>
    expect(commitRetypedWord(phrasesOf("teh cat"), first, "the", false)?.offer).toBeNull());

  it.each([
    ["empty", "   "],
    ["unchanged", "Hello,"],
  ])("does nothing for an %s text", (_label, typed) => expect(commitRetypedWord(phrases, first, typed, true)).toBeNull());

  it("never counts words of punctuation alone as others", () =>
    expect(commitRetypedWord(phrasesOf("— and —"), first, "-", false)?.offer).toBeNull());
});

describe("replacing words", () => {
  const phrases = phrasesOf("Teh! tehran teh", "the");
  it("replaces whole words in any case inside their punctuation, skipping those already right", () => {
    const batch = replaceAll(phrases, " teh ", "the");
    expect(batch).toEqual({
      kind: "batch",
      describing: "replacing “teh”",
      commands: [
        { kind: "correctWord", phrase: 0, word: 0, text: "the!" },
        { kind: "correctWord", phrase: 0, word: 2, text: "the" },
      ],
    });
    expect(replaceAllLabel(batch)).toBe("Replace all (2)");
  });

  it.each([
    ["an empty search", "", "the"],
    ["an empty replacement", "teh", "  "],
    ["no match", "cat", "dog"],
  ])("gives nothing for %s", (_label, search, replacement) => {
    const batch = replaceAll(phrases, search, replacement);
    expect(batch).toBeNull();
    expect(replaceAllLabel(batch)).toBe("Replace all (0)");
  });
});

describe("cutting", () => {
  it.each([
    ["free", { deriving: false, videoLocked: false, leavesNothing: false }, { off: false, reason: null }],
    ["while deriving", { deriving: true, videoLocked: true, leavesNothing: true }, { off: true, reason: null }],
    [
      "with the video locked",
      { deriving: false, videoLocked: true, leavesNothing: true },
      { off: true, reason: "The Video track is locked." },
    ],
    [
      "taking out the whole clip",
      { deriving: false, videoLocked: false, leavesNothing: true },
      { off: true, reason: "That would take out the whole clip." },
    ],
  ])("%s", (_label, state, result) => expect(cutState(state)).toEqual(result));

  it("keeps the cuts made so far before the new ones", () =>
    expect(cutWith([{ start: 0, end: 5 }], [{ start: 10, end: 20 }])).toEqual([
      { start: 0, end: 5 },
      { start: 10, end: 20 },
    ]));

  it("offers silences from 2000 ms", () => {
    const silences = [
      { start: 0, end: 1999 },
      { start: 5000, end: 7500 },
      { start: 9000, end: 11_000 },
    ];
    expect(longSilences(silences)).toEqual(silences.slice(1));
    expect(longSilences(null)).toEqual([]);
    expect(silencesBarText(2)).toBe("2 silent stretches over two seconds. Cut them all.");
    expect(silencesBarText(1)).toBe("1 silent stretch over two seconds. Cut them all.");
  });
});

describe("word timing", () => {
  // Words at 0–400, 500–900 | 1000–1400, 1500–1900 in a 2500 ms clip.
  const phrases = phrasesOf("a b", "c d");
  const at = { clipLengthMs: 2500, frameRate: 10 };
  it.each([
    ["start a frame earlier", { phrase: 0, word: 1 }, "start", "earlier", { startMs: -100, endMs: 0 }],
    ["start earlier past the word before", { phrase: 0, word: 1 }, "start", "earlier", null, { ...at, frameRate: 8 }],
    ["start later up to 20 ms before its end", { phrase: 0, word: 1 }, "start", "later", null, { ...at, frameRate: 1000 / 381 }],
    ["end a frame later", { phrase: 1, word: 1 }, "end", "later", { startMs: 0, endMs: 100 }],
    ["end later past the next word's start", { phrase: 0, word: 0 }, "end", "later", null, { ...at, frameRate: 1000 / 101 }],
    [
      "end earlier keeping 20 ms",
      { phrase: 0, word: 0 },
      "end",
      "earlier",
      { startMs: 0, endMs: -10 },
      { ...at, frameRate: null },
    ],
  ] as const)("%s", (_label, place, edge, way, shift, limits = at) => {
    const step = stepWordEdge(phrases, place, edge, way, limits);
    expect(step && { startMs: step.startShiftMs, endMs: step.endShiftMs }).toEqual(shift);
  });

  it("adds to the word's present shift", () => {
    const shifted = phrasesOf("a b");
    shifted[0].words[1].shift = { startMs: 30, endMs: -20 };
    expect(stepWordEdge(shifted, { phrase: 0, word: 1 }, "end", "later", at)).toEqual({
      kind: "wordTiming",
      word: shifted[0].words[1],
      startShiftMs: 30,
      endShiftMs: 80,
    });
  });
});

describe("moving through the words", () => {
  const phrases = phrasesOf("a b", "c", "d");
  phrases.splice(2, 0, { range: { start: 0, end: 0 }, words: [] });
  it.each([
    [{ phrase: 0, word: 0 }, 1, { phrase: 0, word: 1 }],
    [{ phrase: 0, word: 1 }, 1, { phrase: 1, word: 0 }],
    [{ phrase: 1, word: 0 }, 1, { phrase: 3, word: 0 }],
    [{ phrase: 3, word: 0 }, -1, { phrase: 1, word: 0 }],
    [{ phrase: 1, word: 0 }, -1, { phrase: 0, word: 1 }],
    [{ phrase: 0, word: 0 }, -1, null],
    [{ phrase: 3, word: 0 }, 1, null],
  ] as const)("from %o by %d", (place, way, next) => expect(neighbourWord(phrases, place, way)).toEqual(next));

  it.each([
    [{ phrase: 0, word: 1 }, "ArrowRight", { phrase: 1, word: 0 }],
    [{ phrase: 1, word: 0 }, "ArrowLeft", { phrase: 0, word: 1 }],
    [{ phrase: 1, word: 0 }, "ArrowUp", { phrase: 0, word: 0 }],
    [{ phrase: 3, word: 0 }, "ArrowUp", { phrase: 1, word: 0 }],
    [{ phrase: 0, word: 0 }, "ArrowUp", null],
    [{ phrase: 0, word: 1 }, "ArrowDown", { phrase: 1, word: 0 }],
    [{ phrase: 1, word: 0 }, "ArrowDown", { phrase: 3, word: 0 }],
    [{ phrase: 4, word: 0 }, "ArrowDown", null],
    [{ phrase: 3, word: 0 }, "Home", { phrase: 0, word: 0 }],
    [{ phrase: 0, word: 0 }, "End", { phrase: 4, word: 0 }],
    [{ phrase: 0, word: 0 }, "Enter", null],
  ] as const)("from %o the key %s goes to %o", (place, key, next) =>
    expect(wordAfterKey([...phrases, ...phrasesOf("e")], place, key)).toEqual(next),
  );

  it("clears the panel's marks when the cuts or a phrase's word count change, not when a word's text does", () => {
    const removals = [{ range: { start: 0, end: 100 }, reason: "by_hand" }];
    const key = wordLayoutKey(removals, phrasesOf("a b", "c"));
    expect(wordLayoutKey(removals, phrasesOf("x y", "z"))).toBe(key);
    expect(wordLayoutKey(removals, phrasesOf("a", "b c"))).not.toBe(key);
    expect(wordLayoutKey([], phrasesOf("a b", "c"))).not.toBe(key);
  });
});
