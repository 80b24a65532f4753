import { describe, expect, it } from "vitest";
import type { TrackName } from "./held";
import { phrasesOf } from "../transcript/phrases.fixture";
import {
  captionsToggle,
  clearHighlight,
  highlightEverywhere,
  highlightWords,
  joinCaption,
  mergeCaptions,
  removeWords,
  resetBreaks,
  splitCaption,
  stopHighlightEverywhere,
  targetedWords,
  toggleCaption,
  type WordTarget,
  markWords,
  wordsRange,
  wordsTextLine,
} from "./word-commands";

const free = { preparing: false, editable: true, exporting: false };
const word = (phrase: number, w: number): WordTarget => ({ kind: "word", at: { phrase, word: w } });
const words = (from: [number, number], to: [number, number]): WordTarget => ({
  kind: "words",
  from: { phrase: from[0], word: from[1] },
  to: { phrase: to[0], word: to[1] },
});
const stateOf = (
  phrases = phrasesOf("one two three", "four five six", "seven eight"),
  target: WordTarget = word(0, 0),
  locked: TrackName[] = [],
) => ({
  phrases,
  target,
  hold: free,
  lockedTracks: new Set(locked),
  highlights: [],
  look: null,
});
const places = (target: WordTarget) => targetedWords(stateOf().phrases, target).map(({ phrase, word: w }) => [phrase, w]);

describe("targeted words", () => {
  it.each([
    [
      "a words target given backwards",
      words([1, 2], [0, 0]),
      [
        [0, 0],
        [0, 1],
        [0, 2],
        [1, 0],
        [1, 1],
        [1, 2],
      ],
    ],
    ["one word", word(2, 1), [[2, 1]]],
    ["a word that does not exist", word(2, 5), []],
    ["an end that does not exist", words([0, 0], [9, 0]), []],
    ["another target", { kind: "other" } as const, []],
  ])("%s", (_label, target, expected) => expect(places(target)).toEqual(expected));
});

describe("availability", () => {
  it.each([
    ["hidden without a word target", splitCaption(stateOf(undefined, { kind: "other" })), { state: "hidden" }],
    [
      "no words",
      splitCaption(stateOf(undefined, word(7, 0))),
      { state: "disabled", reason: "Select some words in the transcript first." },
    ],
    [
      "held before anything else",
      splitCaption({ ...stateOf(), hold: { ...free, exporting: true } }),
      { state: "disabled", reason: "Waiting for the export." },
    ],
    [
      "the captions track locked",
      toggleCaption(stateOf(undefined, word(0, 1), ["Captions"])),
      { state: "disabled", reason: "The Captions track is locked." },
    ],
    [
      "split at a caption's first word",
      splitCaption(stateOf(undefined, word(1, 0))),
      { state: "disabled", reason: "This word already starts a caption." },
    ],
    [
      "join in the first caption",
      joinCaption(stateOf(undefined, word(0, 2))),
      { state: "disabled", reason: "This is the first caption." },
    ],
    [
      "merge inside one caption",
      mergeCaptions(stateOf(undefined, words([1, 0], [1, 2]))),
      { state: "disabled", reason: "These words are already one caption." },
    ],
    [
      "reset with no hand breaks",
      resetBreaks(stateOf(), [{ sourceStartMs: 999 }]),
      { state: "disabled", reason: "Nobody broke these captions by hand." },
    ],
    [
      "captions on with no phrases",
      captionsToggle(stateOf([]), true),
      { state: "disabled", reason: "This clip has no words to caption." },
    ],
  ])("%s", (_label, command, availability) => expect(command.availability).toEqual(availability));
});

describe("what they run", () => {
  const phrases = stateOf().phrases;
  const at = (p: number, w: number) => phrases[p].words[w];

  it("splits at the first word and joins at the first word of its caption", () => {
    expect(splitCaption(stateOf(phrases, word(1, 1))).run).toEqual({ kind: "captionBoundary", word: at(1, 1), to: "split" });
    expect(joinCaption(stateOf(phrases, word(1, 2))).run).toEqual({ kind: "captionBoundary", word: at(1, 0), to: "join" });
  });

  it("merges captions 3 to 5 with joins at the first words of 4 and 5", () => {
    const five = phrasesOf("a b", "c d", "e f", "g h", "i j");
    const merge = mergeCaptions(stateOf(five, words([2, 1], [4, 0])));
    expect(merge.availability).toEqual({ state: "available" });
    expect(merge.run).toEqual({
      kind: "batch",
      describing: "merging captions",
      commands: [
        { kind: "captionBoundary", word: five[3].words[0], to: "join" },
        { kind: "captionBoundary", word: five[4].words[0], to: "join" },
      ],
    });
  });

  it("resets the breaks a targeted word starts by hand", () => {
    // "four" starts at 1500 ms of the recording.
    expect(resetBreaks(stateOf(phrases, words([0, 2], [1, 1])), [{ sourceStartMs: 1500 }]).run.commands).toEqual([
      { kind: "captionBoundary", word: at(1, 0), to: "auto" },
    ]);
  });

  it.each([
    ["every targeted word hidden", "~a ~b", "Put back in the captions", false],
    ["some shown", "~a b", "Take out of the captions only", true],
  ])("toggles captions with %s", (_label, text, label, hidden) => {
    const two = phrasesOf(text);
    const toggle = toggleCaption(stateOf(two, words([0, 0], [0, 1])));
    expect(toggle.label).toBe(label);
    expect(toggle.run).toEqual({ kind: "hideWords", words: two[0].words, hidden });
  });

  it("removes the words with every cut made so far, unless that leaves nothing", () => {
    const removals = [{ start: 10_000, end: 11_000 }];
    const remove = removeWords(stateOf(undefined, words([0, 0], [0, 1])), removals, () => false);
    expect(remove.label).toBe("Remove 2 words from the video");
    expect(remove.run.ranges).toEqual([...removals, { start: 0, end: 400 }, { start: 500, end: 900 }]);
    const all = removeWords(stateOf(undefined, word(0, 0), []), removals, () => true);
    expect([all.label, all.availability]).toEqual([
      "Remove word from the video",
      { state: "disabled", reason: "That would take out the whole clip." },
    ]);
  });
});

describe("highlights", () => {
  const twelve = phrasesOf("a b c d e f g h i j k l A");
  it("highlights at most 10 new texts wherever they are said, each once", () => {
    const command = highlightEverywhere({
      ...stateOf(twelve, words([0, 0], [0, 12])),
      highlights: [{ text: "Zed", color: "#fff" }],
    });
    expect(command.label).toBe("Highlight the first 10 wherever they are said");
    expect(command.run.highlights.map((entry) => entry.text)).toEqual(["Zed", ..."abcdefghij"]);
    expect(command.run.highlights[1].color).toBe("#ffd60a");
  });

  it("refuses texts already highlighted", () => {
    const command = highlightEverywhere({
      ...stateOf(phrasesOf("Paris!"), word(0, 0)),
      highlights: [{ text: "paris", color: "#fff" }],
    });
    expect([command.label, command.availability]).toEqual([
      "Highlight wherever it is said",
      { state: "disabled", reason: "Already highlighted wherever it is said." },
    ]);
  });

  it("colours words with the look's highlight colour", () => {
    const command = highlightWords({ ...stateOf(undefined, words([0, 0], [0, 1])), look: { highlightColor: "#30d158" } });
    expect(command.label).toBe("Highlight 2 words");
    expect(command.run.commands).toEqual([
      { kind: "colourWord", phrase: 0, word: 0, color: "#30d158" },
      { kind: "colourWord", phrase: 0, word: 1, color: "#30d158" },
    ]);
    expect(highlightWords(stateOf()).label).toBe("Highlight word");
  });

  const coloured = () => {
    const phrases = phrasesOf("Paris and Rome");
    phrases[0].words[0].color = "#FFD60A";
    phrases[0].words[2].color = "#ff453a";
    return phrases;
  };
  const highlights = [{ text: "paris", color: "#ffd60a" }];
  it.each([
    [
      "a word coloured by the highlights list",
      word(0, 0),
      { state: "disabled", reason: "Highlighted wherever it is said. Stop that instead." },
      [],
    ],
    ["a word with no colour", word(0, 1), { state: "disabled", reason: "None of these words is highlighted." }, []],
    ["a word with a colour of its own", words([0, 0], [0, 2]), { state: "available" }, [2]],
  ])("clearing %s", (_label, target, availability, cleared) => {
    const command = clearHighlight({ ...stateOf(coloured(), target), highlights });
    expect(command.availability).toEqual(availability);
    expect(command.run.commands).toEqual(cleared.map((w) => ({ kind: "colourWord", phrase: 0, word: w, color: null })));
  });

  it("stops highlighting the targeted texts everywhere", () => {
    const all = [...highlights, { text: "rome", color: "#fff" }];
    expect(stopHighlightEverywhere({ ...stateOf(coloured(), word(0, 0)), highlights: all }).run.highlights).toEqual([all[1]]);
    expect(stopHighlightEverywhere({ ...stateOf(coloured(), word(0, 1)), highlights: all }).availability).toEqual({
      state: "disabled",
      reason: "Not highlighted wherever it is said.",
    });
  });
});

describe("marking, text and range", () => {
  const phrases = phrasesOf("a b", "c");
  const targeted = (target: WordTarget) => targetedWords(phrases, target);
  it("marks one word as a moment and several as a stretch, keeping markers in time order", () => {
    const early = {
      id: "marker-0",
      atMs: 100,
      durationMs: 0,
      name: "x",
      description: "",
      category: "hook",
      notes: [],
      resolved: false,
    };
    const late = { ...early, id: "marker-1", atMs: 900 };
    const added = {
      id: "new-marker",
      atMs: 500,
      durationMs: 0,
      name: "b",
      description: "",
      category: "general",
      notes: [],
      resolved: false,
    };
    expect(markWords([late, early], targeted(word(0, 1)))).toEqual({
      kind: "markers",
      markers: [early, added, late],
      describing: "marking words",
    });
    expect(markWords([], targeted(words([0, 0], [1, 0])))).toMatchObject({
      markers: [{ atMs: 0, durationMs: 1400, name: "a b c" }],
    });
    expect(markWords([], targetedWords(phrasesOf("x".repeat(70)), word(0, 0)))).toMatchObject({
      markers: [{ name: "x".repeat(60) }],
    });
  });

  it.each([
    ["one short word lasts 500 ms", word(0, 1), 5000, { start: 500, end: 1000 }],
    ["several words run to the last end", words([0, 0], [1, 0]), 5000, { start: 0, end: 1400 }],
    ["a word at the clip's very end keeps 500 ms by starting earlier", word(1, 0), 1400, { start: 900, end: 1400 }],
  ])("text on screen: %s", (_label, target, clipLengthMs, range) => {
    const line = wordsTextLine(targeted(target), 3, clipLengthMs);
    expect(line.id).toBe("overlay-3");
    expect(line.range).toEqual(range);
  });

  it("sets In and Out to the words", () =>
    expect(wordsRange(targeted(words([1, 0], [0, 1])))).toEqual({ start: 500, end: 1400 }));
});
