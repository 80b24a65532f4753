import { describe, expect, it } from "vitest";
import { phrasesOf, SPAN } from "../../model/document-fixture";
import type { CaptionPhrase } from "../../model/document-captions";
import { bareWord, cutsWithout, fillerItems, openItems, pauseItems, removalLabel } from "./tidy-rules";

/** Words at the given recording times, one phrase. */
function spoken(words: [string, number, number][]): CaptionPhrase[] {
  const [phrase] = phrasesOf([words.map(([text]) => text)]);
  phrase.words = phrase.words.map((word, i) => ({
    ...word,
    sourceRange: { start: words[i][1], end: words[i][2] },
    range: { start: words[i][1] - SPAN.start, end: words[i][2] - SPAN.start },
  }));
  return [phrase];
}

describe("filler words", () => {
  it.each([
    ["Um,", "um"],
    ["“Like”", "like"],
    ["HONESTLY!", "honestly"],
    ["don't", "don't"],
  ])("%s compares as %s", (text, bare) => {
    expect(bareWord(text)).toBe(bare);
  });

  it("finds them across phrases, in the order spoken, and leaves other words", () => {
    const phrases = [
      ...spoken([
        ["So", 10_000, 10_200],
        ["um,", 10_300, 10_500],
      ]),
      ...spoken([
        ["likely", 11_000, 11_300],
        ["Basically.", 11_400, 11_900],
      ]),
    ];
    expect(fillerItems(phrases).map((item) => [item.label, item.range, item.atMs])).toEqual([
      ["um,", { start: 10_300, end: 10_500 }, 300],
      ["Basically.", { start: 11_400, end: 11_900 }, 1_400],
    ]);
  });
});

describe("pauses", () => {
  const phrases = spoken([
    ["one", 10_000, 10_400],
    ["two", 11_100, 11_400],
    ["three", 11_400 + 701, 12_500],
    ["four", 14_000, 14_200],
  ]);

  it.each([
    {
      case: "gaps longer than 700 ms, cut up to 250 ms before the next word",
      longerThan: 700,
      keeps: 250,
      pauses: [
        ["0.7 s", { start: 11_400, end: 11_851 }],
        ["1.5 s", { start: 12_500, end: 13_750 }],
      ],
    },
    { case: "exactly 700 ms is no pause", longerThan: 701, keeps: 250, pauses: [["1.5 s", { start: 12_500, end: 13_750 }]] },
    { case: "keeping the whole gap cuts nothing", longerThan: 700, keeps: 1_500, pauses: [] },
  ])("$case", ({ longerThan, keeps, pauses }) => {
    expect(pauseItems(phrases, longerThan, keeps).map((item) => [item.label, item.range])).toEqual(pauses);
  });
});

describe("cuts already made", () => {
  const phrases = spoken([
    ["um", 10_000, 10_300],
    ["well", 10_400, 10_800],
    ["uh", 12_000, 12_200],
  ]);
  const items = [...fillerItems(phrases), ...pauseItems(phrases, 700, 250)];
  const removals = [
    { range: { start: 9_900, end: 10_350 }, reason: "by_hand" },
    { range: { start: 10_800, end: 11_750 }, reason: "by_hand" },
    { range: { start: 20_000, end: 20_500 }, reason: "silence" },
  ];

  it("lists apart what a cut covers, and names each cut by what it took out", () => {
    expect(openItems(items, removals).map((item) => item.label)).toEqual(["uh"]);
    expect(removals.map((removal) => removalLabel(removal, items))).toEqual(["um", "1.2 s", "0.5 s"]);
  });

  it("puts one cut back, keeping the others", () => {
    expect(cutsWithout(removals, 1)).toEqual([removals[0].range, removals[2].range]);
  });
});
