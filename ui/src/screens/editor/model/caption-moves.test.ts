import { describe, expect, it } from "vitest";
import {
  captionRangeAfterEdgeMove,
  captionRangeAfterMove,
  moveAsEdit,
  moveCaptionEdge,
  moveCaptions,
  moveCaptionTo,
  wordBounds,
  type CaptionEdge,
} from "./caption-moves";
import type { CaptionPhrase, CaptionWord, WordShift } from "./document-captions";

const word = (start: number, end: number, shift: WordShift | null = null): CaptionWord => ({
  phrase: 0,
  index: 0,
  text: "word",
  color: null,
  hidden: false,
  range: { start, end },
  sourceRange: { start: start + 10_000, end: end + 10_000 },
  shift,
});
const phrase = (...words: CaptionWord[]): CaptionPhrase => ({
  range: { start: words[0].range.start, end: words[words.length - 1].range.end },
  words,
});

const PHRASES: CaptionPhrase[] = [
  phrase(word(120, 500), word(500, 900)),
  phrase(word(1100, 1500), word(1500, 2000)),
  phrase(word(2000, 3000)),
  phrase(word(3500, 4000, { startMs: 9900, endMs: -50 })),
  { range: { start: 5000, end: 5500 }, words: [] },
];
const CLIP = { frameRate: null, durationMs: 6000 };

describe("moving a caption's edge", () => {
  it.each<[string, number, CaptionEdge, number, [number, number] | null]>([
    ["a start dragged 500 ms earlier stops at the previous caption's end", 1, "start", -500, [-200, 0]],
    ["a start dragged past the first word's end stops 20 ms before it", 1, "start", 1000, [380, 0]],
    ["the first caption's start stops at the clip's start", 0, "start", -500, [-120, 0]],
    ["a start already shifted by 9,900 ms moves at most 100 ms later", 3, "start", 300, [10_000, -50]],
    ["an end keeps 20 ms of its last word", 2, "end", -1000, [0, -980]],
    ["an end stops at the next caption's start", 2, "end", 900, [0, 500]],
    ["a change that rounds to 0", 1, "end", 0.4, null],
    ["a start that touches the previous caption", 2, "start", -10, null],
    ["a caption without words", 4, "start", 100, null],
    ["a caption that does not exist", 9, "end", 100, null],
  ])("%s", (_case, index, edge, change, shifts) => {
    const move = moveCaptionEdge(PHRASES, index, edge, change);
    expect(move && [move.startShiftMs, move.endShiftMs]).toEqual(shifts);
    if (move) expect(move.word).toBe(edge === "start" ? PHRASES[index].words[0] : PHRASES[index].words.at(-1));
  });

  it.each<[number, CaptionEdge, number, { start: number; end: number } | null]>([
    [1, "start", -500, { start: 900, end: 2000 }],
    [2, "end", 900, { start: 2000, end: 3500 }],
    [2, "start", -10, { start: 2000, end: 3000 }],
    [9, "start", -10, null],
  ])("caption %d after moving its %s by %d ms spans %j", (index, edge, change, range) => {
    expect(captionRangeAfterEdgeMove(PHRASES, index, edge, change)).toEqual(range);
  });
});

describe("how far a word may reach", () => {
  it.each<[string, CaptionPhrase[], number, number, { earliest: number; latest: number }]>([
    ["the very first word", PHRASES, 0, 0, { earliest: 0, latest: 500 }],
    ["a caption's last word reaches the next caption", PHRASES, 0, 1, { earliest: 500, latest: 1100 }],
    ["a caption's first word reaches back to the previous caption", PHRASES, 1, 0, { earliest: 900, latest: 1500 }],
    ["the very last word reaches the clip's end", [phrase(word(100, 200))], 0, 0, { earliest: 0, latest: 6000 }],
  ])("%s", (_case, phrases, p, w, bounds) => {
    expect(wordBounds(phrases, p, w, CLIP.durationMs)).toEqual(bounds);
  });
});

describe("moving whole captions", () => {
  it.each<[string, number[], number, number | null, number | null]>([
    ["the first caption 300 ms earlier stops at the clip's start", [0], -300, null, -120],
    ["two neighbours move together, held by the outer ones (later)", [2, 1, 1], 1000, null, 500],
    ["two neighbours move together, held by the outer ones (earlier)", [1, 2], -1000, null, -200],
    ["a start that would fall at 1,010 ms lands on the 25 fps grid at 1,000", [1], -90, 25, -100],
    ["the shift limit of a word holds the move", [3], 400, null, 100],
    ["a caption without words does not move", [4], 100, null, null],
    ["a change that rounds to 0 after holding gives nothing", [2], -500, null, null],
  ])("%s", (_case, indexes, change, frameRate, byMs) => {
    const move = moveCaptions(PHRASES, indexes, change, { ...CLIP, frameRate });
    expect(move?.byMs ?? null).toBe(byMs);
  });

  it("shifts every word of every chosen caption by the same amount", () => {
    const move = moveCaptions(PHRASES, [3, 2], 50, CLIP)!;
    expect(move.words.map((w) => [w.word, w.startShiftMs, w.endShiftMs])).toEqual([
      [PHRASES[2].words[0], 50, 50],
      [PHRASES[3].words[0], 9950, 0],
    ]);
  });

  it.each<[number, number, { start: number; end: number } | null]>([
    [2, 400, { start: 2400, end: 3400 }],
    [1, -50, { start: 1050, end: 1950 }],
    [0, -1000, { start: 0, end: 780 }],
    [9, 100, null],
  ])("caption %d moved by %d ms spans %j", (index, change, range) => {
    expect(captionRangeAfterMove(PHRASES, index, change, CLIP)).toEqual(range);
  });

  it("holds a moved caption's end to the next caption's start, never before its own start", () => {
    const overlapping = [phrase(word(100, 300)), phrase(word(250, 400))];
    overlapping[0] = { ...overlapping[0], range: { start: 100, end: 1000 } };
    expect(captionRangeAfterMove(overlapping, 0, 0, CLIP)).toEqual({ start: 100, end: 250 });
  });
});

describe("moving a caption to a time", () => {
  it.each<[string, number, number, number | null, unknown]>([
    ["beyond the next caption", 1, 3600, null, { kind: "refused", side: "later", blocker: { kind: "caption", atMs: 2000 } }],
    ["before the clip's start", 0, -500, null, { kind: "refused", side: "earlier", blocker: { kind: "clip", atMs: 0 } }],
    ["past a word's shift limit", 3, 3700, null, { kind: "refused", side: "later", blocker: { kind: "shift" } }],
    [
      "past the clip's end",
      3,
      3510,
      null,
      { kind: "moved", move: { byMs: 10, words: [{ word: PHRASES[3].words[0], startShiftMs: 9910, endShiftMs: -40 }] } },
    ],
    ["to where it starts", 1, 1100, null, { kind: "unchanged" }],
    ["onto the frame it already starts on", 1, 1110, 10, { kind: "unchanged" }],
    ["without words", 4, 100, null, { kind: "unchanged" }],
  ])("%s", (_case, index, at, frameRate, outcome) => {
    expect(moveCaptionTo(PHRASES, index, at, { ...CLIP, frameRate })).toEqual(outcome);
  });

  it("moves by exactly the wanted change", () => {
    const outcome = moveCaptionTo(PHRASES, 0, 50, CLIP);
    expect(outcome.kind === "moved" && outcome.move.byMs).toBe(-70);
  });

  it("the clip's end blocks the last caption", () => {
    const last = [phrase(word(1000, 5900))];
    expect(moveCaptionTo(last, 0, 1200, CLIP)).toEqual({ kind: "refused", side: "later", blocker: { kind: "clip", atMs: 6000 } });
  });
});

describe("a move as an edit", () => {
  it("is one batch of word timings under the caller's name", () => {
    const move = moveCaptions(PHRASES, [1], -50, CLIP)!;
    expect(moveAsEdit(move, "moving a caption")).toEqual({
      kind: "batch",
      describing: "moving a caption",
      commands: [
        { kind: "wordTiming", word: PHRASES[1].words[0], startShiftMs: -50, endShiftMs: -50 },
        { kind: "wordTiming", word: PHRASES[1].words[1], startShiftMs: -50, endShiftMs: -50 },
      ],
    });
  });
});
