import { describe, expect, it } from "vitest";
import {
  breakLines,
  captionBlock,
  type CaptionFrame,
  draggedAnchor,
  litWordIndex,
  type Measure,
  nudgedAnchor,
  phraseAt,
  placementToSend,
  TOO_LONG_NOTICE,
  wordAt,
} from "./caption-layer";
import type { CaptionsSection } from "../model/document-captions";
import { captions, EMPTY_LOOK, phrase, word } from "../canvas/test-captions";

const SAID = phrase(0, 1000, [word("hello", 100, 400), word("big", 500, 800), word("world", 800, 1000)]);
const WITH_HIDDEN = phrase(1000, 2000, [
  word("next", 1000, 1500),
  word("um", 1500, 1600, { hidden: true }),
  word("one", 1600, 2000),
]);
const ALL_HIDDEN = phrase(2500, 3000, [word("uh", 2500, 3000, { hidden: true })]);
const PHRASES = [SAID, WITH_HIDDEN, ALL_HIDDEN];

const NO_ZONES = { top: 0, bottom: 0, left: 0, right: 0 };
const DEFAULT_ZONES = { top: 0.08, bottom: 0.18, left: 0.05, right: 0.12 };
/** Karaoke is 0.05 of the height: 80 px on this frame, with 900 px to fill. */
const FRAME: CaptionFrame = { width: 900, height: 1600, safeZones: NO_ZONES };
const WHITE = "rgba(255, 255, 255, 1)";
const GREEN = "rgba(74, 222, 128, 1)";

/** Every word 100 px wide, except those given. */
const widths =
  (given: Record<string, number> = {}): Measure =>
  (text) =>
    given[text] ?? 100;

describe("the phrase and word at the playhead", () => {
  it.each<[number, number | null]>([
    [0, 0],
    [999, 0],
    [1000, 1],
    [2200, null],
  ])("at %i ms the phrase shown is %j", (t, index) => {
    expect(phraseAt(PHRASES, t)).toBe(index === null ? null : PHRASES[index]);
  });

  it.each<[number, string | null]>([
    [450, null],
    [500, "big"],
    [799, "big"],
    [800, "world"],
  ])("at %i ms the word is %j", (t, text) => {
    expect(wordAt(PHRASES, t)?.text ?? null).toBe(text);
  });

  it.each<[string, number, number | null]>([
    ["before every word, the first", 50, 0],
    ["in a word, that word", 600, 1],
    ["between words, the last said", 450, 0],
    ["after the last word ends, the last", 1200, 2],
  ])("the lit word %s", (_case, t, index) => {
    expect(litWordIndex(SAID.words, t)).toBe(index);
  });

  it("lights no word of an empty list", () => {
    expect(litWordIndex([], 0)).toBeNull();
  });
});

describe("the caption block drawn", () => {
  it.each<[string, CaptionsSection, number]>([
    ["captions turned off", captions(PHRASES, { enabled: false }), 500],
    ["no style", captions(PHRASES, { style: null }), 500],
    ["a style that does not exist", captions(PHRASES, { style: "fancy" }), 500],
    ["between phrases", captions(PHRASES), 2200],
    ["a phrase whose words are all hidden", captions(PHRASES), 2700],
  ])("is nothing for %s", (_case, section, t) => {
    expect(captionBlock(section, t, FRAME, widths())).toBeNull();
  });

  it("drops hidden words, draws capitals and lights the word being said", () => {
    const block = captionBlock(captions(PHRASES), 1700, FRAME, widths());
    expect(block?.words.map(({ text, colour, lit }) => [text, colour, lit])).toEqual([
      ["NEXT", WHITE, false],
      ["ONE", GREEN, true],
    ]);
  });

  it.each<[string, string | null, string]>([
    ["a word's own colour wins", "#ff0000", "rgba(255, 0, 0, 1)"],
    ["a word colour that is not one draws the style's", "red; display: none", GREEN],
  ])("%s", (_case, color, drawn) => {
    const section = captions([phrase(0, 1000, [word("go", 0, 1000, { color })])]);
    expect(captionBlock(section, 500, FRAME, widths())?.words[0].colour).toBe(drawn);
  });

  it("draws the words after the lit one in the upcoming colour", () => {
    const block = captionBlock(captions(PHRASES, { style: "spotlight" }), 200, FRAME, widths());
    expect(block?.words.map(({ colour }) => colour)).toEqual([WHITE, "rgba(214, 214, 214, 1)", "rgba(214, 214, 214, 1)"]);
  });

  it.each<[string, Partial<CaptionsSection>, number]>([
    ["the style's lower third", {}, 0.72],
    ["the style's upper place", { style: "headline" }, 0.18],
    ["the style's middle", { style: "centred" }, 0.5],
    ["the clip's own placement", { placement: 0.3 }, 0.3],
  ])("is centred on %s", (_case, change, anchor) => {
    expect(captionBlock(captions(PHRASES, change), 500, FRAME, widths())?.anchor).toBe(anchor);
  });

  it.each<[string, CaptionFrame, Measure | null, Partial<CaptionsSection>, number, string | null]>([
    ["words that fit keep the size", FRAME, widths(), {}, 80, null],
    ["a word of 1,200 px in 900 px draws at 0.75", FRAME, widths({ BIG: 1200 }), {}, 60, null],
    ["a word of 2,000 px draws at 0.6 with the notice", FRAME, widths({ BIG: 2000 }), {}, 48, TOO_LONG_NOTICE],
    ["an unknown width is 9/16 of the height", { ...FRAME, width: null }, widths({ BIG: 1200 }), {}, 60, null],
    [
      "the safe zones narrow the width",
      { ...FRAME, width: 1000, safeZones: { ...NO_ZONES, left: 0.04, right: 0.06 } },
      widths({ BIG: 1200 }),
      {},
      60,
      null,
    ],
    ["nothing to measure with draws at full size", FRAME, null, {}, 80, null],
    [
      "tracking counts once a letter: 880 px and three of 8 px",
      FRAME,
      widths({ BIG: 880 }),
      { look: { ...EMPTY_LOOK, tracking: 0.1 } },
      (80 * 900) / 904,
      null,
    ],
    [
      "tracking past its bounds is held at 0.3",
      FRAME,
      widths({ BIG: 804 }),
      { look: { ...EMPTY_LOOK, tracking: 0.5 } },
      80,
      null,
    ],
  ])("%s", (_case, frame, measure, change, fontPx, notice) => {
    const section = captions([phrase(0, 1000, [word("go", 0, 500), word("big", 500, 1000)])], change);
    const block = captionBlock(section, 700, frame, measure);
    expect(block?.fontPx).toBeCloseTo(fontPx, 6);
    expect(block?.notice).toBe(notice);
  });

  it("measures in the look's typeface, weight and starting size", () => {
    const fonts: string[] = [];
    const look = { ...EMPTY_LOOK, typeface: "anton", fontWeight: "black" };
    captionBlock(captions([SAID], { look }), 500, FRAME, (text, font) => {
      fonts.push(font);
      return text.length;
    });
    expect(new Set(fonts)).toEqual(new Set(['900 80px "Quesk Anton", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif']));
  });

  it("widens the gaps around an enlarged spoken word by its outline's reach", () => {
    const look = { ...EMPTY_LOOK, highlightScale: 1.2 };
    const block = captionBlock(captions([SAID], { look }), 500, FRAME, widths());
    // Each word grows by (100 + 2 × 0.15 × 80) × 0.2 / 2 = 12.4 px; a gap takes both neighbours' growth.
    expect(block?.extraGaps?.map((gap) => Number(gap.toFixed(6)))).toEqual([24.8, 24.8]);
    expect(captionBlock(captions([SAID]), 500, FRAME, widths())?.extraGaps).toBeNull();
  });
});

describe("lines of a caption", () => {
  it.each<[string, number[], number, number[][]]>([
    ["words that fit share one line", [100, 100, 100], 320, [[0, 1, 2]]],
    ["a word that does not fit starts the next line", [100, 100, 100], 300, [[0, 1], [2]]],
    [
      "a line fills before the next starts, as the renderer wraps",
      [300, 50, 50, 300],
      400,
      [
        [0, 1],
        [2, 3],
      ],
    ],
    ["a word wider than any line has one of its own", [100, 500, 100], 300, [[0], [1], [2]]],
  ])("%s", (_case, widths, room, lines) => {
    expect(breakLines(widths, 10, room)).toEqual(lines);
  });

  it("breaks at the renderer's wrap width of the frame, a space between words, in the face's line height", () => {
    // Karaoke's 80 px: five words of 200 px and spaces of 20 px in 0.92 × 900 = 828 px.
    const five = phrase(
      0,
      1000,
      ["a", "b", "c", "d", "e"].map((text, index) => word(text, index * 200, index * 200 + 200, { index })),
    );
    const block = captionBlock(captions([five]), 100, FRAME, (text) => (text === " " ? 20 : 200));
    expect(block?.lines).toEqual([
      [0, 1, 2],
      [3, 4],
    ]);
    expect(block?.lineHeight).toBeCloseTo(1.4302, 4);
    expect(captionBlock(captions([five]), 100, FRAME, null)?.lines).toEqual([[0, 1, 2, 3, 4]]);
  });
});

describe("the captions' height handle", () => {
  it.each<[string, number, number, { anchor: number; snapped: boolean }]>([
    ["to 0.713 snaps to 0.72", 0.7, 13, { anchor: 0.72, snapped: true }],
    ["to 0.71 snaps to 0.72", 0.6, 110, { anchor: 0.72, snapped: true }],
    ["to 0.49 snaps to the middle", 0.7, -210, { anchor: 0.5, snapped: true }],
    ["near the top safe edge snaps to it", 0.1, -15, { anchor: 0.08, snapped: true }],
    ["near the bottom safe edge snaps to it", 0.8, 10, { anchor: 0.82, snapped: true }],
    ["to 0.99 stops at 0.95", 0.7, 290, { anchor: 0.95, snapped: false }],
    ["above the top stops at 0.05", 0.3, -600, { anchor: 0.05, snapped: false }],
    ["far from every line stays where it is dragged", 0.3, 30, { anchor: 0.33, snapped: false }],
  ])("dragged %s", (_case, press, travel, expected) => {
    const { anchor, snapped } = draggedAnchor(press, travel, 1000, DEFAULT_ZONES);
    expect({ anchor: Number(anchor.toFixed(6)), snapped }).toEqual(expected);
  });

  it.each<[number, number, number | null]>([
    [0.72, 0.7205, null],
    [0.72, 0.7195, null],
    [0.72, 0.7212, 0.721],
    [0.3, 0.31234, 0.312],
  ])("released from %j at %j sends %j", (press, anchor, sent) => {
    expect(placementToSend(press, anchor)).toBe(sent);
  });

  it.each<[number, -1 | 1, number]>([
    [0.72, -1, 0.71],
    [0.7234, 1, 0.733],
    [0.055, -1, 0.05],
    [0.95, 1, 0.95],
  ])("an arrow key moves %j by %j to %j", (anchor, direction, moved) => {
    expect(nudgedAnchor(anchor, direction)).toBe(moved);
  });
});
