import { describe, expect, it } from "vitest";
import { findCaptionStyle, type CaptionStyle } from "@/lib/caption-styles";
import { phrasesOf } from "../transcript/phrases.fixture";
import {
  CAPTIONS_CHANGED,
  CLIP_CHANGED,
  type EffectLook,
  effectRow,
  keyWordScores,
  keyWordsFromAnswer,
  lightUpKeyWords,
  pickEffectColour,
  pickKeyWords,
  placementPercent,
  putRightLabel,
  REGROUPED_WHILE_ASKING,
  saveSubtitlesReason,
  spacingText,
  subtitleFileName,
  subtitleLines,
  subtitleText,
  switchEffect,
  TOO_LONG_TO_TRANSLATE,
  translateLines,
  vocabularyCorrections,
  withHighlight,
  withoutHighlight,
} from "./captions-rules";

describe("key words", () => {
  it.each([
    ["we sold 300 units in Paris", [0, 0, 3, 0, 0, 2]],
    ["Done. NASA called", [0, 2, 0]],
    ["So I said I'm Fine, Bob", [0, 0, 0, 0, 2, 2]],
    ["all lower case here", [0, 0, 0, 0]],
    ["OK a", [2, 0]],
  ])("%s scores %j", (text, scores) => expect(keyWordScores(phrasesOf(text)[0], null, 0)).toEqual(scores));

  it("scores a word said at least 6 dB louder than the others' mean", () => {
    // Words sit in 100 ms windows 0–3, 5–8, 10–13 after a span start of 1000 ms.
    const phrase = phrasesOf("quiet loud other")[0];
    const shifted = {
      ...phrase,
      words: phrase.words.map((word) => ({
        ...word,
        sourceRange: { start: word.range.start + 1000, end: word.range.end + 1000 },
      })),
    };
    const levelsDb = Array.from({ length: 14 }, (_, i) => (i >= 5 && i < 9 ? -20 : -30));
    expect(keyWordScores(shifted, { windowMs: 100, levelsDb, detail: null }, 1000)).toEqual([0, 1, 0]);
    expect(
      keyWordScores(shifted, { windowMs: 100, levelsDb: levelsDb.map((db) => (db === -20 ? -25 : db)), detail: null }, 1000),
    ).toEqual([0, 0, 0]);
  });

  it("picks the first best shown word of each phrase", () => {
    const phrases = phrasesOf("we sold 300 units in Paris", "all lower case", "~2024 Rome and Oslo");
    expect(pickKeyWords(phrases, null, 0)).toEqual([
      { phrase: 0, word: 2 },
      { phrase: 2, word: 1 },
    ]);
  });

  it("reads the host's picks, dropping those that name no shown word", () => {
    const phrases = phrasesOf("one two", "~three four");
    const picks = [
      { phrase: 0, word: 1 },
      { phrase: 1, word: 0 },
      { phrase: 5, word: 0 },
      { phrase: -1, word: 0 },
      { phrase: 1.5, word: 0 },
      "x",
      null,
      { phrase: 1, word: 1 },
    ];
    expect(keyWordsFromAnswer(picks, phrases, [2, 2])).toEqual([
      { phrase: 0, word: 1 },
      { phrase: 1, word: 1 },
    ]);
    expect(keyWordsFromAnswer(picks, phrases, [3, 1])).toEqual({ status: REGROUPED_WHILE_ASKING });
  });

  it.each([
    ["none chosen", [], null, "Nothing stood out.", []],
    ["all lit already", [{ phrase: 0, word: 0 }], "#FFD60A", "Those are lit up already.", []],
    [
      "one left to light",
      [
        { phrase: 0, word: 0 },
        { phrase: 0, word: 1 },
      ],
      "#ffd60a",
      "Lit up 1 word.",
      [1],
    ],
    [
      "two to light",
      [
        { phrase: 0, word: 0 },
        { phrase: 0, word: 1 },
      ],
      "#ff453a",
      "Lit up 2 words.",
      [0, 1],
    ],
  ])("lighting up: %s", (_label, chosen, firstColour, status, lit) => {
    const phrases = phrasesOf("one two");
    phrases[0].words[0].color = firstColour;
    const result = lightUpKeyWords(chosen, phrases, "#ffd60a");
    expect(result.status).toBe(status);
    expect(result.commands?.map((command) => command.word) ?? []).toEqual(lit);
    expect(result.commands?.every((command) => command.color === "#ffd60a") ?? true).toBe(true);
  });
});

describe("highlights", () => {
  it("stores a typed word normalised and refuses it again in any case", () => {
    const once = withHighlight([], "  Paris! ", "#ffd60a");
    expect(once).toEqual([{ text: "paris", color: "#ffd60a" }]);
    expect(withHighlight(once!, "PARIS", "#fff")).toBeNull();
    expect(withHighlight(once!, "?!", "#fff")).toBeNull();
  });

  it("stops highlighting every entry of a text", () =>
    expect(
      withoutHighlight(
        [
          { text: "a", color: "#1" },
          { text: "b", color: "#2" },
          { text: "a", color: "#3" },
        ],
        "a",
      ),
    ).toEqual([{ text: "b", color: "#2" }]));
});

describe("vocabulary", () => {
  const entries = [
    { id: "1", heard: "gonna", meant: "going to" },
    { id: "2", heard: "teh", meant: "the!" },
    { id: "3", heard: "okay", meant: "okay" },
  ];
  it("puts words right inside their own punctuation, hidden ones too, skipping those already right", () => {
    const phrases = phrasesOf("Gonna, see", "~teh okay. (Gonna)");
    expect(vocabularyCorrections(phrases, entries)).toEqual([
      { kind: "correctWord", phrase: 0, word: 0, text: "going to," },
      { kind: "correctWord", phrase: 1, word: 0, text: "the" },
      { kind: "correctWord", phrase: 1, word: 2, text: "(going to)" },
    ]);
  });

  it.each([
    [1, "Put right 1 word in this clip"],
    [3, "Put right 3 words in this clip"],
  ])("%d reads %s", (count, label) => expect(putRightLabel(count)).toBe(label));
});

describe("subtitle files", () => {
  const lines = [
    { start: 3_723_456, end: 3_725_000, text: "Q&A <live>" },
    { start: 0, end: 900, text: "Hi" },
  ];

  it("makes one line per phrase with shown words, from the first shown start to the last shown end", () => {
    const phrases = phrasesOf("~hidden one two", "~all ~hidden", "three");
    phrases[0].words[1].range = { start: 500.4, end: 900 };
    expect(subtitleLines(phrases)).toEqual([
      { start: 500, end: 1400, text: "one two" },
      { start: 2500, end: 2900, text: "three" },
    ]);
  });

  it.each([
    ["srt", "1\n01:02:03,456 --> 01:02:05,000\nQ&A <live>\n\n2\n00:00:00,000 --> 00:00:00,900\nHi\n"],
    ["vtt", "WEBVTT\n\n01:02:03.456 --> 01:02:05.000\nQ&amp;A &lt;live&gt;\n\n00:00:00.000 --> 00:00:00.900\nHi\n"],
  ] as const)("%s text", (format, text) => expect(subtitleText(lines, format)).toBe(text));

  it.each([
    ["Q&A: part 1/2?", 1, null, "srt", "Q&A part 1 2.srt"],
    ["Q&A: part 1/2?", 1, "es", "srt", "Q&A part 1 2.es.srt"],
    ["", 3, null, "vtt", "Clip 3.vtt"],
    [' */\t"|<> ', 4, null, "srt", "Clip 4.srt"],
    [`${"a".repeat(99)} b`, 1, null, "srt", `${"a".repeat(99)}.srt`],
  ] as const)("%j saves as %s", (title, rank, language, format, name) =>
    expect(subtitleFileName(title, rank, language, format)).toBe(name),
  );

  const ready = { prepared: true, saved: true, language: null, editable: true, lines };
  it.each([
    ["ready", ready, null],
    ["not prepared", { ...ready, prepared: false, saved: false }, "Available once the clip has been prepared."],
    ["not saved", { ...ready, saved: false }, "Wait for your changes to finish saving."],
    ["made elsewhere, as spoken", { ...ready, editable: false }, null],
    [
      "made elsewhere, translated",
      { ...ready, editable: false, language: "es" },
      "This clip was made on another machine, and its subtitles are translated there.",
    ],
    [
      "401 lines translated",
      { ...ready, language: "es", lines: Array.from({ length: 401 }, () => lines[1]) },
      TOO_LONG_TO_TRANSLATE,
    ],
    [
      "a line of 2001 characters",
      { ...ready, language: "es", lines: [{ ...lines[1], text: "é".repeat(2001) }] },
      TOO_LONG_TO_TRANSLATE,
    ],
    ["a line of 2000 characters", { ...ready, language: "es", lines: [{ ...lines[1], text: "😀".repeat(2000) }] }, null],
  ])("save subtitles: %s", (_label, state, reason) => expect(saveSubtitlesReason(state)).toBe(reason));
});

describe("translating subtitles with a scripted host", () => {
  const lines = [
    { start: 0, end: 900, text: "Hello there" },
    { start: 1000, end: 1900, text: "How are you" },
  ];
  const host = (answer: string[]) => {
    const asked: [string[], string][] = [];
    return { asked, translate: async (texts: string[], into: string) => (asked.push([texts, into]), answer) };
  };
  const unchanged = () => ({ saved: true, lines });

  it("sends the texts in order and keeps a line answered empty", async () => {
    const scripted = host(["Hola \n\n ahí ", "  "]);
    await expect(translateLines(lines, "es", scripted.translate, unchanged)).resolves.toEqual([
      { start: 0, end: 900, text: "Hola ahí" },
      { start: 1000, end: 1900, text: "How are you" },
    ]);
    expect(scripted.asked).toEqual([[["Hello there", "How are you"], "es"]]);
  });

  it.each([
    ["one line fewer answered", ["Hola"], unchanged, CAPTIONS_CHANGED],
    [
      "captions changed meanwhile",
      ["a", "b"],
      () => ({ saved: true, lines: [lines[0], { ...lines[1], text: "How are we" }] }),
      CAPTIONS_CHANGED,
    ],
    ["the clip changed meanwhile", ["a", "b"], () => ({ saved: false, lines }), CLIP_CHANGED],
  ])("refuses when %s", async (_label, answer, now, message) =>
    expect(translateLines(lines, "es", host(answer).translate, now)).rejects.toThrow(message),
  );
});

describe("effect rows", () => {
  const spotlight = findCaptionStyle("spotlight")!;
  const boldSocial = findCaptionStyle("bold_social")!;
  const emptyLook: EffectLook = {
    outlineColor: null,
    shadowColor: null,
    backgroundColor: null,
    upcomingColor: null,
    highlightBox: null,
    outlineWidth: null,
  };
  // The merged look as the caption layer draws it, for the rows' on/off.
  const merged = (style: CaptionStyle, over: Partial<CaptionStyle>): CaptionStyle => ({ ...style, ...over });
  const noShadow = { ...emptyLook, shadowColor: "none" };

  it.each([
    ["spotlight's own shadow", "shadowColor", emptyLook, spotlight, spotlight, { on: true, colour: "#000000" }],
    [
      "spotlight's shadow turned off",
      "shadowColor",
      noShadow,
      spotlight,
      merged(spotlight, { shadowColor: [0, 0, 0, 0] }),
      { on: false, colour: "#000000" },
    ],
    ["spotlight's red block", "highlightBox", emptyLook, spotlight, spotlight, { on: true, colour: "#e2242c" }],
    ["spotlight's dimmed words", "upcomingColor", emptyLook, spotlight, spotlight, { on: true, colour: "#d6d6d6" }],
    ["bold_social draws no box", "backgroundColor", emptyLook, boldSocial, boldSocial, { on: false, colour: "#000000" }],
    [
      "the look's own colour shows",
      "outlineColor",
      { ...emptyLook, outlineColor: "#123456" },
      boldSocial,
      boldSocial,
      { on: true, colour: "#123456" },
    ],
    [
      "an unknown style follows the look",
      "shadowColor",
      { ...emptyLook, shadowColor: "#ff0000" },
      null,
      null,
      { on: true, colour: "#ff0000" },
    ],
  ] as const)("%s", (_label, member, look, style, mergedStyle, row) =>
    expect(effectRow(member, look, style, mergedStyle)).toEqual(row),
  );

  it.each([
    ["a shadow on over spotlight gives the style's own", "shadowColor", true, spotlight, { shadowColor: null }],
    ["a shadow on over bold_social gives black", "shadowColor", true, boldSocial, { shadowColor: "#000000" }],
    ["off gives none", "shadowColor", false, spotlight, { shadowColor: "none" }],
  ] as const)("%s", (_label, member, on, style, change) => expect(switchEffect(member, on, noShadow, style)).toEqual(change));

  it.each([
    [
      "a width of exactly 0 is dropped with a colour",
      { ...emptyLook, outlineWidth: 0 },
      "#ff0000",
      { outlineColor: "#ff0000", outlineWidth: null },
    ],
    ["the template's width stays", emptyLook, "#ff0000", { outlineColor: "#ff0000" }],
    ["a width of its own stays", { ...emptyLook, outlineWidth: 0.2 }, "#ff0000", { outlineColor: "#ff0000" }],
    ["none keeps the width", { ...emptyLook, outlineWidth: 0 }, "none", { outlineColor: "none" }],
  ])("picking an outline colour: %s", (_label, look, colour, change) =>
    expect(pickEffectColour("outlineColor", colour, look)).toEqual(change),
  );
});

describe("font and placement values", () => {
  it.each([
    [null, "The face’s own"],
    [0, "The face’s own"],
    [0.05, "+5%"],
    [-0.03, "-3%"],
  ])("spacing %o reads %s", (tracking, text) => expect(spacingText(tracking)).toBe(text));

  it.each([
    ["the clip's own placement", 0.404, findCaptionStyle("headline"), 40],
    ["the style's anchor", null, findCaptionStyle("headline"), 18],
    ["an unknown style", null, null, 72],
  ])("height from %s", (_label, placement, style, percent) => expect(placementPercent(placement, style)).toBe(percent));
});
