import { describe, expect, it } from "vitest";
import {
  clipLength,
  duplicateClip,
  layOut,
  muteToggled,
  setClipMembers,
  splitAt,
  unlinkedSound,
  type TimedItem,
  type TimedMarker,
  type TimelineLists,
} from "./sequence";
import { pasteAt, rippleDeleteClips, rippleDeleteRange } from "./sequence-ripple";
import { dragClip, type ClipDrag, type DragMode } from "./sequence-drag";
import { NEUTRAL_COLOUR } from "./change";
import type { SequenceEntry } from "./document-frame";

const piece = (id: string, sourceStartMs: number, sourceEndMs: number, over: Partial<SequenceEntry> = {}): SequenceEntry => ({
  id,
  media: null,
  sourceStartMs,
  sourceEndMs,
  timelineStartMs: 0,
  timelineEndMs: 0,
  audio: { kind: "linked" },
  transition: null,
  framing: { kind: "auto" },
  speed: 1,
  colour: NEUTRAL_COLOUR,
  ...over,
});

const fade = { kind: "crossfade", ms: 500 };
const spans = (clips: readonly SequenceEntry[]) => clips.map((c) => [c.id, c.timelineStartMs, c.timelineEndMs]);
const sources = (clips: readonly SequenceEntry[] | null) => clips?.map((c) => [c.id, c.sourceStartMs, c.sourceEndMs]);

describe("laying pieces end to end", () => {
  it.each<[string, SequenceEntry[], (string | number)[][]]>([
    [
      "a 500 ms transition overlaps the piece before",
      [piece("a", 0, 2000), piece("b", 5000, 7000, { transition: fade })],
      [
        ["a", 0, 2000],
        ["b", 1500, 3500],
      ],
    ],
    [
      "a transition longer than the piece overlaps only the piece",
      [piece("a", 0, 4000), piece("b", 5000, 7000, { transition: { kind: "crossfade", ms: 5000 } })],
      [
        ["a", 0, 4000],
        ["b", 2000, 4000],
      ],
    ],
    [
      "a transition without a length overlaps 500 ms",
      [piece("a", 0, 2000), piece("b", 0, 2000, { transition: { kind: "crossfade" } })],
      [
        ["a", 0, 2000],
        ["b", 1500, 3500],
      ],
    ],
    ["the first piece has nothing to overlap", [piece("a", 0, 2000, { transition: fade })], [["a", 0, 2000]]],
    [
      "speed divides the length, rounded",
      [piece("a", 0, 1001, { speed: 2 }), piece("b", 0, 100, { speed: 0.75 })],
      [
        ["a", 0, 501],
        ["b", 501, 634],
      ],
    ],
    ["a speed that is not a number plays at 1", [piece("a", 0, 1000, { speed: NaN })], [["a", 0, 1000]]],
    ["a reversed source range has no length", [piece("a", 1000, 0)], [["a", 0, 0]]],
  ])("%s", (_case, clips, laid) => {
    expect(spans(layOut(clips))).toEqual(laid);
  });
});

describe("splitting at a time", () => {
  const clips = layOut([piece("a", 10_000, 12_000), piece("b", 20_000, 24_000, { speed: 2, transition: fade })]);

  it("splits the piece under the time at its source time there", () => {
    const split = splitAt(clips, 2500, 25) as SequenceEntry[];
    expect(sources(split)).toEqual([
      ["a", 10_000, 12_000],
      ["b", 20_000, 22_000],
      ["b-b", 22_000, 24_000],
    ]);
    expect(split[1].transition).toEqual(fade);
    expect(split[2].transition).toBeNull();
  });

  it.each<[string, number, unknown]>([
    ["past the end", 3500, null],
    ["40 ms from the start", 40, { refused: "Too close to the edge of the clip to split." }],
    ["40 ms from the end", 1960, { refused: "Too close to the edge of the clip to split." }],
    ["at the edge after snapping to the frame", 1955, { refused: "Too close to the edge of the clip to split." }],
  ])("%s", (_case, t, outcome) => {
    expect(splitAt(clips, t, 10)).toEqual(outcome);
  });
});

describe("dragging a piece", () => {
  // a: 60 ms of source; b: a longer piece; c: the last piece, already at the start of its file.
  const clips = layOut([piece("a", 1000, 1060), piece("b", 5000, 6000), piece("c", 0, 1000, { media: 0 })]);
  const limits: Record<string, number> = { a: 1100, b: 9000, c: 1500 };
  const drag = (mode: DragMode, id: string, grip: ClipDrag["grip"], byMs: number) =>
    sources(dragClip(clips, { id, grip, byMs }, { mode, limitOf: (clip) => limits[clip.id], frameRate: null }));

  it.each<[string, DragMode, string, ClipDrag["grip"], number, (string | number)[][] | undefined]>([
    [
      "a roll of the cut after a 60 ms piece moves it 20 ms earlier at most",
      "roll",
      "a",
      "end",
      -500,
      [
        ["a", 1000, 1040],
        ["b", 4980, 6000],
        ["c", 0, 1000],
      ],
    ],
    [
      "a roll is held to the left piece's media",
      "roll",
      "b",
      "start",
      500,
      [
        ["a", 1000, 1100],
        ["b", 5040, 6000],
        ["c", 0, 1000],
      ],
    ],
    ["a roll from the first piece's start has no cut to move", "roll", "a", "start", 100, undefined],
    [
      "a slip shows later material when dragged left",
      "slip",
      "b",
      "whole",
      -300,
      [
        ["a", 1000, 1060],
        ["b", 5300, 6300],
        ["c", 0, 1000],
      ],
    ],
    ["a slip past the start of the media changes nothing", "slip", "c", "whole", 1000, undefined],
    [
      "a slide moves the neighbours' cuts",
      "slide",
      "b",
      "whole",
      30,
      [
        ["a", 1000, 1090],
        ["b", 5000, 6000],
        ["c", 30, 1000],
      ],
    ],
    ["the first piece cannot slide", "slide", "a", "whole", 30, undefined],
    [
      "a move puts the piece before the first whose middle lies after it",
      "trim",
      "a",
      "whole",
      600,
      [
        ["b", 5000, 6000],
        ["a", 1000, 1060],
        ["c", 0, 1000],
      ],
    ],
    [
      "a move past every middle goes to the end",
      "roll",
      "a",
      "whole",
      5000,
      [
        ["b", 5000, 6000],
        ["c", 0, 1000],
        ["a", 1000, 1060],
      ],
    ],
    ["a move that keeps the order changes nothing", "trim", "b", "whole", 100, undefined],
    ["trimming the start stops at the start of the file", "trim", "c", "start", -500, undefined],
    [
      "trimming the end stops at the media's length",
      "slip",
      "c",
      "end",
      900,
      [
        ["a", 1000, 1060],
        ["b", 5000, 6000],
        ["c", 0, 1500],
      ],
    ],
    [
      "trimming the end keeps 40 ms",
      "trim",
      "b",
      "end",
      -2000,
      [
        ["a", 1000, 1060],
        ["b", 5000, 5040],
        ["c", 0, 1000],
      ],
    ],
  ])("%s", (_case, mode, id, grip, byMs, result) => {
    expect(drag(mode, id, grip, byMs)).toEqual(result);
  });

  it("trims the start down to 0 from 200", () => {
    const trimmed = dragClip(
      [piece("x", 200, 1000)],
      { id: "x", grip: "start", byMs: -500 },
      { mode: "trim", limitOf: () => 1000, frameRate: 30 },
    );
    expect(sources(trimmed)).toEqual([["x", 0, 1000]]);
  });

  it("snaps a trim to the frame grid at the piece's speed", () => {
    const trimmed = dragClip(
      [piece("x", 0, 4000, { speed: 2 })],
      { id: "x", grip: "end", byMs: -130 },
      { mode: "trim", limitOf: () => 9000, frameRate: 25 },
    );
    expect(sources(trimmed)).toEqual([["x", 0, 3760]]);
  });
});

describe("one piece's members", () => {
  const clips = layOut([piece("a", 0, 1000), piece("b", 0, 1000, { media: 1 })]);

  it("duplicates a piece right after it", () => {
    expect(spans(duplicateClip(clips, "a")!)).toEqual([
      ["a", 0, 1000],
      ["a-copy", 1000, 2000],
      ["b", 2000, 3000],
    ]);
    expect(duplicateClip(clips, "z")).toBeNull();
  });

  it("lays the pieces out again after a speed change", () => {
    expect(spans(setClipMembers(clips, ["a"], { speed: 2 }))).toEqual([
      ["a", 0, 500],
      ["b", 500, 1500],
    ]);
  });

  it("unlinks sound with the piece's media and range, and leaves detached sound as it is", () => {
    const detached = unlinkedSound(clips[1]);
    expect(detached).toEqual({
      kind: "detached",
      media: 1,
      sourceStartMs: 0,
      sourceEndMs: 1000,
      gainDb: 0,
      fadeInMs: 0,
      fadeOutMs: 0,
    });
    expect(unlinkedSound({ ...clips[0], audio: detached })).toBe(detached);
  });

  it.each<[SequenceEntry["audio"]["kind"], string]>([
    ["linked", "muted"],
    ["muted", "linked"],
  ])("mute turns %s sound %s", (from, to) => {
    expect(muteToggled({ ...clips[0], audio: { kind: from } as SequenceEntry["audio"] }).kind).toBe(to);
  });
});

type Item = TimedItem;
const item = (id: string, kind: string, start: number, end: number, fromMs = 0): Item => ({
  id,
  kind,
  range: { start, end },
  fromMs,
});
const marker = (id: string, atMs: number, durationMs = 0): TimedMarker => ({ id, atMs, durationMs });
const lists = (over: Partial<TimelineLists<Item, Item, TimedMarker>>): TimelineLists<Item, Item, TimedMarker> => ({
  clips: layOut([piece("a", 0, 1000), piece("b", 5000, 6000), piece("c", 8000, 9000)]),
  overlays: [],
  layers: [],
  markers: [],
  ...over,
});
const ranges = (items: readonly Item[] | undefined) => items?.map((i) => [i.id, i.range.start, i.range.end, i.fromMs]);

describe("ripple delete of pieces", () => {
  it.each<[string, Item, (string | number)[][]]>([
    ["a text spanning 200 ms into the next piece keeps those 200 ms", item("t", "text", 1500, 2200), [["t", 1000, 1200, 0]]],
    ["a text reaching only 50 ms past the gap is dropped", item("t", "text", 1500, 2050), []],
    ["an item before the gap stays", item("t", "text", 200, 1000), [["t", 200, 1000, 0]]],
    ["an item after the gap moves earlier", item("t", "image", 2000, 2500), [["t", 1000, 1500, 0]]],
    [
      "a video starting inside the gap plays on from where the gap ended",
      item("v", "video", 1200, 2500, 100),
      [["v", 1000, 1500, 900]],
    ],
    ["an image starting inside the gap has no file time", item("v", "image", 1200, 2500, 100), [["v", 1000, 1500, 100]]],
    ["an item across the whole gap loses the gap's length", item("v", "video", 500, 2500, 100), [["v", 500, 1500, 100]]],
  ])("overlays: %s", (_case, overlay, result) => {
    const rippled = rippleDeleteClips(lists({ overlays: [overlay] }), ["b"], []) as TimelineLists<Item, Item, TimedMarker>;
    expect(ranges(rippled.overlays)).toEqual(result);
    expect(spans(rippled.clips)).toEqual([
      ["a", 0, 1000],
      ["c", 1000, 2000],
    ]);
  });

  it("advances a layer's file time and leaves locked tracks alone", () => {
    const layers = [item("v", "voiceover", 1200, 2500, 100), item("m", "music", 1200, 2500), item("e", "effect", 2000, 2600)];
    const rippled = rippleDeleteClips(lists({ layers }), ["b"], ["music"]) as TimelineLists<Item, Item, TimedMarker>;
    expect(ranges(rippled.layers)).toEqual([
      ["v", 1000, 1500, 900],
      ["m", 1200, 2500, 0],
      ["e", 1000, 1600, 0],
    ]);
  });

  it("moves, removes and shortens markers", () => {
    const markers = [
      marker("before", 500),
      marker("inside", 1000, 300),
      marker("after", 2500),
      marker("into", 800, 400),
      marker("across", 800, 1400),
    ];
    const rippled = rippleDeleteClips(lists({ markers }), ["b"], []) as TimelineLists<Item, Item, TimedMarker>;
    expect(rippled.markers.map((m) => [m.id, m.atMs, m.durationMs])).toEqual([
      ["before", 500, 0],
      ["after", 1500, 0],
      ["into", 800, 200],
      ["across", 800, 400],
    ]);
  });

  it("removes pieces latest first, each closing its own gap", () => {
    const overlays = [item("on-b", "text", 1500, 2000), item("on-c", "text", 2500, 3000)];
    const rippled = rippleDeleteClips(lists({ overlays }), ["a", "c"], []) as TimelineLists<Item, Item, TimedMarker>;
    expect(spans(rippled.clips)).toEqual([["b", 0, 1000]]);
    expect(ranges(rippled.overlays)).toEqual([["on-b", 500, 1000, 0]]);
  });

  it("counts only what a transition did not already overlap", () => {
    const clips = layOut([piece("a", 0, 1000), piece("b", 5000, 6000, { transition: fade }), piece("c", 8000, 9000)]);
    const rippled = rippleDeleteClips(lists({ clips, markers: [marker("m", 2000)] }), ["b"], []) as TimelineLists<
      Item,
      Item,
      TimedMarker
    >;
    expect(rippled.markers.map((m) => m.atMs)).toEqual([1500]);
  });

  it.each<[string, string[], unknown]>([
    ["no piece named", ["z"], null],
    ["every piece", ["a", "b", "c"], { refused: "That would take out the whole clip." }],
  ])("%s", (_case, ids, outcome) => {
    expect(rippleDeleteClips(lists({}), ids, [])).toEqual(outcome);
  });
});

describe("ripple delete of the In to Out range", () => {
  const rippled = (start: number, end: number, over: Partial<TimelineLists<Item, Item, TimedMarker>> = {}) =>
    rippleDeleteRange(lists(over), { start, end }, null, []) as TimelineLists<Item, Item, TimedMarker>;

  it("splits at In and Out and closes the gap", () => {
    const result = rippled(500, 1500, { overlays: [item("t", "text", 1400, 2400)] });
    expect(sources(result.clips as SequenceEntry[])).toEqual([
      ["a", 0, 500],
      ["b-b", 5500, 6000],
      ["c", 8000, 9000],
    ]);
    expect(spans(result.clips)).toEqual([
      ["a", 0, 500],
      ["b-b", 500, 1000],
      ["c", 1000, 2000],
    ]);
    expect(ranges(result.overlays)).toEqual([["t", 500, 1400, 0]]);
  });

  it("snaps a point within 40 ms of a piece's edge onto that edge", () => {
    expect(spans(rippled(1020, 1980).clips)).toEqual([
      ["a", 0, 1000],
      ["c", 1000, 2000],
    ]);
  });

  it("clamps an Out past the end to the clip's length", () => {
    expect(sources(rippled(2500, 99_000).clips as SequenceEntry[])).toEqual([
      ["a", 0, 1000],
      ["b", 5000, 6000],
      ["c", 8000, 8500],
    ]);
  });

  it("adds -b to a piece whose id another already has", () => {
    const clips = layOut([piece("a", 0, 1000), piece("a-b", 5000, 6000)]);
    expect(rippled(0, 300, { clips }).clips.map((c) => c.id)).toEqual(["a-b", "a-b-b"]);
  });

  it.each<[string, number, number, unknown]>([
    ["nothing between In and Out", 800, 800, null],
    ["a range within one piece's 40 ms edges", 1010, 1030, null],
    ["the whole clip", 0, 3000, { refused: "That would take out the whole clip." }],
  ])("%s", (_case, start, end, outcome) => {
    expect(rippleDeleteRange(lists({}), { start, end }, null, [])).toEqual(outcome);
  });
});

describe("paste at the playhead", () => {
  const copied = (over: Partial<TimelineLists<Item, Item, TimedMarker>>) => ({ ...lists({ clips: [] }), ...over });

  it("pastes pieces after the piece under the playhead and pushes later things on", () => {
    const present = lists({
      overlays: [item("t", "text", 1000, 1500), item("i", "image", 400, 600)],
      markers: [marker("m", 1200)],
    });
    const pasted = pasteAt(present, copied({ clips: [piece("x", 0, 700)] }), 300, null, []);
    expect(spans(pasted.clips!)).toEqual([
      ["a", 0, 1000],
      ["pasted-clip-0", 1000, 1700],
      ["b", 1700, 2700],
      ["c", 2700, 3700],
    ]);
    expect(ranges(pasted.overlays)).toEqual([
      ["t", 1700, 2200, 0],
      ["i", 400, 600, 0],
    ]);
    expect(pasted.markers!.map((m) => m.atMs)).toEqual([1900]);
    expect(pasted.layers).toEqual([]);
    expect(pasted.skipped).toBe(0);
  });

  it("pastes pieces after the last one when the playhead is past the end", () => {
    const pasted = pasteAt(lists({}), copied({ clips: [piece("x", 0, 700)] }), 5000, null, []);
    expect(pasted.clips!.map((c) => c.id)).toEqual(["a", "b", "c", "pasted-clip-0"]);
  });

  it("lands the earliest copied item on the frame-snapped playhead, cut at the clip's end", () => {
    const overlays = [item("t", "text", 100, 400), item("v", "video", 300, 2000, 50)];
    const pasted = pasteAt(lists({}), copied({ overlays, markers: [marker("m", 200), marker("n", 2200)] }), 1010, 25, []);
    expect(ranges(pasted.overlays)).toEqual([
      ["pasted-overlay-0", 1000, 1300, 0],
      ["pasted-overlay-1", 1200, 2900, 50],
    ]);
    expect(pasted.markers!.map((m) => [m.id, m.atMs])).toEqual([["pasted-marker-0", 1100]]);
    expect(pasted.clips).toBeUndefined();
    expect(pasted.layers).toBeUndefined();
    expect(pasted.skipped).toBe(1);
  });

  it("skips what lands on locked tracks or ends up under 100 ms", () => {
    const pasted = pasteAt(
      lists({}),
      copied({ clips: [piece("x", 0, 700)], layers: [item("l", "music", 0, 500)], overlays: [item("t", "text", 0, 500)] }),
      2950,
      null,
      ["video", "music"],
    );
    expect(pasted.clips).toBeUndefined();
    expect(pasted.layers).toBeUndefined();
    expect(pasted.overlays).toBeUndefined();
    expect(pasted.skipped).toBe(3);
  });

  it("gives length to the new clip before cutting pasted items", () => {
    const pasted = pasteAt(
      lists({}),
      copied({ clips: [piece("x", 0, 1000)], overlays: [item("t", "text", 0, 500)] }),
      2900,
      null,
      [],
    );
    expect(clipLength(pasted.clips!)).toBe(4000);
    expect(ranges(pasted.overlays)).toEqual([["pasted-overlay-0", 2900, 3400, 0]]);
  });
});
