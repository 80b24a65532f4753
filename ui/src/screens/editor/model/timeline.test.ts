import { describe, expect, it } from "vitest";
import {
  clipTimeOfFile,
  clipTimeOfRecording,
  continues,
  coveredRecording,
  detachedSoundTime,
  fileTimeOf,
  markerPositionsAt,
  nextPiece,
  pieceAt,
  pieceUnder,
  recordingRangeOnClip,
  spanTimeOf,
  timelinePieces,
  transitionAt,
} from "./timeline";
import { NEUTRAL_COLOUR } from "./change";
import type { ClipDocument } from "./document";
import type { MarkerPathPoint, SequenceEntry } from "./document-frame";
import { makeDocument } from "./document-fixture";

const entry = (id: string, over: Partial<SequenceEntry>): SequenceEntry => ({
  id,
  media: null,
  sourceStartMs: 0,
  sourceEndMs: 0,
  timelineStartMs: 0,
  timelineEndMs: 0,
  audio: { kind: "linked" },
  transition: null,
  framing: { kind: "auto" },
  speed: 1,
  colour: NEUTRAL_COLOUR,
  ...over,
});

const SPAN = { spanStartMs: 10_000, spanEndMs: 20_000 };
const view = (over: Partial<ClipDocument>): ClipDocument => {
  const plain = makeDocument();
  return makeDocument({ sequence: [], edit: { segments: [], removals: [] }, source: { ...plain.source, ...SPAN }, ...over });
};

// The recording, then borrowed footage dissolving in over it, then the recording again at double speed.
const SEQUENCE = view({
  sequence: [
    entry("a", { sourceStartMs: 10_000, sourceEndMs: 12_000, timelineStartMs: 0, timelineEndMs: 2000 }),
    entry("b", {
      media: 0,
      sourceStartMs: 0,
      sourceEndMs: 2000,
      timelineStartMs: 1500,
      timelineEndMs: 3500,
      transition: { kind: "crossfade", ms: 500 },
    }),
    entry("c", { sourceStartMs: 14_000, sourceEndMs: 18_000, timelineStartMs: 3500, timelineEndMs: 5500, speed: 2 }),
  ],
});
const pieces = timelinePieces(SEQUENCE);

describe("the pieces of a view", () => {
  it("come from the sequence, keeping each entry's id, media and speed", () => {
    expect(pieces.map((p) => [p.clipId, p.media, p.fromMs, p.clip, p.speed])).toEqual([
      ["a", null, 10_000, { start: 0, end: 2000 }, 1],
      ["b", 0, 0, { start: 1500, end: 3500 }, 1],
      ["c", null, 14_000, { start: 3500, end: 5500 }, 2],
    ]);
  });

  it("come from the edit segments of a plain cut, without ids", () => {
    const segments = [
      { source: { start: 11_000, end: 12_000 }, output: { start: 0, end: 1000 } },
      { source: { start: 15_000, end: 16_000 }, output: { start: 1000, end: 2000 } },
    ];
    const plain = timelinePieces(view({ edit: { segments, removals: [] } }));
    expect(plain.map((p) => [p.clipId, p.fromMs, p.clip])).toEqual([
      [null, 11_000, { start: 0, end: 1000 }],
      [null, 15_000, { start: 1000, end: 2000 }],
    ]);
    expect(plain[0]).toMatchObject({ media: null, audio: { kind: "linked" }, framing: { kind: "auto" }, transition: null });
  });

  it("cover the whole span without sequence or segments", () => {
    expect(timelinePieces(view({})).map((p) => [p.fromMs, p.clip])).toEqual([[10_000, { start: 0, end: 10_000 }]]);
  });

  it("read a speed that is not a number as 1", () => {
    expect(timelinePieces(view({ sequence: [entry("x", { speed: NaN })] }))[0].speed).toBe(1);
  });
});

describe("the piece at a time and the piece under it", () => {
  it.each<[number, string | null, string | null]>([
    [0, "a", "a"],
    [1600, "a", "b"],
    [3500, "c", "c"],
    [5499, "c", "c"],
    [5500, null, "c"],
    [9000, null, "c"],
  ])("at %d ms an edit takes %s and the picture shows %s", (t, under, shown) => {
    expect(pieceUnder(pieces, t)?.clipId ?? null).toBe(under);
    expect(pieceAt(pieces, t)?.clipId ?? null).toBe(shown);
  });

  it("finds nothing before the first piece", () => {
    const late = timelinePieces(view({ sequence: [entry("x", { timelineStartMs: 100, timelineEndMs: 500 })] }));
    expect(pieceAt(late, 50)).toBeNull();
    expect(pieceUnder(late, 50)).toBeNull();
    expect(pieceAt([], 0)).toBeNull();
  });

  it("steps to the next piece", () => {
    expect(nextPiece(pieces, pieces[1])?.clipId).toBe("c");
    expect(nextPiece(pieces, pieces[2])).toBeNull();
  });
});

describe("times within pieces", () => {
  it("maps clip time to file time and back at speed 2", () => {
    const fast = timelinePieces(
      view({
        sequence: [
          entry("x", { sourceStartMs: 10_000, sourceEndMs: 14_000, timelineStartMs: 1000, timelineEndMs: 3000, speed: 2 }),
        ],
      }),
    )[0];
    expect(fileTimeOf(fast, 2000)).toBe(12_000);
    expect(clipTimeOfFile(fast, 12_000)).toBe(2000);
  });

  it.each<[number, number]>([
    [500, 500],
    [2000, 2000],
    [4000, 5000],
  ])("clip time %d is %d ms into the span", (clipMs, spanMs) => {
    expect(spanTimeOf(pieces, SPAN.spanStartMs, clipMs)).toBe(spanMs);
  });

  it.each<[number, number | null]>([
    [11_000, 1000],
    [15_000, 4000],
    [13_000, null],
    [18_000, 5500],
  ])("recording time %d is clip time %s", (sourceMs, clipMs) => {
    expect(clipTimeOfRecording(pieces, sourceMs)).toBe(clipMs);
  });

  it("lays a stretch of the recording onto every recording piece it meets", () => {
    expect(recordingRangeOnClip(pieces, { start: 11_000, end: 15_000 })).toEqual([
      { start: 1000, end: 2000 },
      { start: 3500, end: 4000 },
    ]);
    expect(recordingRangeOnClip(pieces, { start: 12_500, end: 13_500 })).toEqual([]);
  });

  it("widens the span to the recording the pieces play", () => {
    expect(coveredRecording(pieces, { start: 11_000, end: 16_000 })).toEqual({ start: 10_000, end: 18_000 });
  });

  it("follows detached sound from its own start", () => {
    const detached = {
      kind: "detached",
      media: null,
      sourceStartMs: 30_000,
      sourceEndMs: 32_000,
      gainDb: 0,
      fadeInMs: 0,
      fadeOutMs: 0,
    } as const;
    const [piece] = timelinePieces(
      view({ sequence: [entry("x", { timelineStartMs: 1000, timelineEndMs: 3000, audio: detached })] }),
    );
    expect(detachedSoundTime(piece, 1500)).toBe(30_500);
    expect(detachedSoundTime(pieces[0], 1500)).toBeNull();
  });
});

describe("one piece continuing another", () => {
  const pair = (second: Partial<SequenceEntry>) =>
    timelinePieces(
      view({
        sequence: [
          entry("x", { sourceStartMs: 10_000, sourceEndMs: 12_000, timelineStartMs: 0, timelineEndMs: 2000 }),
          entry("y", { sourceStartMs: 12_000, sourceEndMs: 13_000, timelineStartMs: 2000, timelineEndMs: 3000, ...second }),
        ],
      }),
    );

  it.each<[string, Partial<SequenceEntry>, boolean]>([
    ["the next stretch of the same file", {}, true],
    ["within a millisecond", { sourceStartMs: 12_001, timelineStartMs: 1999 }, true],
    ["a jump in the file", { sourceStartMs: 12_002 }, false],
    ["another file", { media: 0 }, false],
    ["another speed", { speed: 2 }, false],
    ["with a transition", { transition: { kind: "crossfade", ms: 0 } }, false],
  ])("%s: %s", (_case, second, expected) => {
    const [a, b] = pair(second);
    expect(continues(a, b)).toBe(expected);
  });
});

describe("the transition at a time", () => {
  it.each<[number, number | null]>([
    [1400, null],
    [1500, 0],
    [1750, 0.5],
    [2000, 1],
    [2100, null],
  ])("at %d ms the progress is %s", (t, progress) => {
    const found = transitionAt(pieces, t);
    expect(found?.progress ?? null).toBe(progress);
    if (found) expect([found.leaving.clipId, found.arriving.clipId]).toEqual(["a", "b"]);
  });
});

describe("the tracking marker at a time", () => {
  const point = (timeMs: number, x: number, size = 0.1): MarkerPathPoint => ({ timeMs, x, y: x, size });
  const paths = [[point(1000, 0.2), point(2000, 0.4), point(3000, 0.9, 0)], [point(1500, 0.7)]];

  it.each<[number, number[]]>([
    [500, []],
    [1000, [0.2]],
    [1500, [0.3, 0.7]],
    [2500, [0.4]],
    [3000, []],
    [1600, [0.32]],
  ])("at %d ms the marks sit at %j", (t, xs) => {
    const marks = markerPositionsAt(paths, t);
    expect(marks.map((m) => m.x)).toEqual(xs.map((x) => expect.closeTo(x, 9)));
  });
});
