import { describe, expect, it } from "vitest";
import { makeDocument, marker, mediaEntry, overlay, phrasesOf, sequenceEntry, soundLayer } from "./document-fixture";
import type { Overlay, SoundLayer } from "./document-layers";
import { layOut } from "./sequence";
import type { Selection } from "./selection";
import { timelinePieces } from "./timeline";
import {
  filmstripTiles,
  grabStepMs,
  itemsInBand,
  levelHeight,
  pieceLevels,
  pieceReadout,
  type Press,
  rowHeightPx,
  rowItems,
  selectionAfterBand,
  selectionAfterPress,
  sheetCell,
  shownTracks,
  speechLevelsAt,
  waveformBars,
} from "./timeline-view";
import {
  goToMoment,
  laneKeyTarget,
  markerFromDialog,
  markerLabel,
  moveLaneHandle,
  selectionBarButtons,
  shownExportRange,
  storedExportRange,
} from "./timeline-ranges";
import {
  bedBeats,
  dragDescribing,
  dragTimedItem,
  dragTransitionLength,
  dragVolumePoint,
  isClick,
  pieceDragDescribing,
  snapDrag,
  snapPoint,
  snapTargets,
  snapsNow,
  volumePointLabel,
} from "./timeline-drag";
import {
  fitLevel,
  followPlayheadScroll,
  isDrawn,
  msToPx,
  pinchZoom,
  pxPerSecond,
  pxToMs,
  rulerLabel,
  rulerStepMs,
  scrollKeepingPointer,
  timelineWidthPx,
  wheelZoom,
  zoomToRange,
} from "./timeline-zoom";

describe("zoom", () => {
  it.each([
    [0, 2.4],
    [2, 12],
    [2.5, 16.97],
    [9, 1536],
    [12, 1536],
  ])("level %d shows %d px per second", (level, px) => expect(pxPerSecond(level)).toBeCloseTo(px, 2));

  it("a 60000 ms clip at level 2 is 720 px wide, a short one at least 200", () => {
    expect(timelineWidthPx(60_000, 2)).toBe(720);
    expect(timelineWidthPx(1000, 2)).toBe(200);
  });

  it("converts both ways and never gives a negative time", () => {
    expect(msToPx(pxToMs(345, 3.7), 3.7)).toBeCloseTo(345);
    expect(pxToMs(-10, 2)).toBe(0);
  });

  it.each([
    ["a clip that fills the width at a whole level", 60_000, 720, 2],
    ["between two levels", 60_000, 1018.23, 2.5],
    ["too long to fit", 100_000_000, 500, 0],
    ["too short to fill", 10, 5000, 9],
    ["an empty clip", 0, 500, 2],
    ["no width", 60_000, 0, 2],
  ])("fit level for %s", (_label, lengthMs, widthPx, level) => expect(fitLevel(lengthMs, widthPx)).toBeCloseTo(level, 3));

  it("zooming to a range fits at least 500 ms and puts its start 16 px in", () => {
    const zoomed = zoomToRange({ start: 10_000, end: 10_100 }, 532);
    expect(msToPx(500, zoomed.level)).toBeCloseTo(500);
    expect(zoomed.scrollLeft).toBeCloseTo(msToPx(10_000, zoomed.level) - 16);
  });

  it.each([
    ["pixels", { deltaY: -100, deltaMode: 0 }, 3],
    ["lines of 16 px", { deltaY: 5, deltaMode: 1 }, 1.2],
    ["pages of the view's height", { deltaY: 1, deltaMode: 2 }, 0],
  ])("the wheel in %s", (_label, wheel, level) => expect(wheelZoom(2, wheel, 400)).toBeCloseTo(level));

  it("a pinch adds log2 of its scale to the level at its start", () => expect(pinchZoom(2, 4)).toBe(4));

  it("keeps the time under the pointer in place", () => {
    const pointer = 300;
    const before = pxToMs(1000 + pointer, 2);
    const scroll = scrollKeepingPointer(1000, pointer, 2, 3);
    expect(pxToMs(scroll + pointer, 3)).toBeCloseTo(before);
    expect(scrollKeepingPointer(0, 50, 3, 2)).toBe(0);
  });
});

describe("ruler", () => {
  it.each([
    [2, 10_000],
    [9, 100],
    [0, 60_000],
  ])("at level %d ticks every %d ms", (level, step) => expect(rulerStepMs(level)).toBe(step));

  it.each([
    [1500, 500, "1.5s"],
    [45_400, 5000, "45s"],
    [125_000, 5000, "2:05"],
    [3_725_000, 60_000, "1:02:05"],
  ])("%d ms with ticks of %d reads %s", (ms, step, label) => expect(rulerLabel(ms, step)).toBe(label));
});

describe("view window", () => {
  const view = { scrollLeft: 1000, widthPx: 800 };
  it.each([
    ["in view", { left: 1100, right: 1200 }, true],
    ["600 px to the left", { left: 300, right: 400 }, true],
    ["beyond 600 px to the right", { left: 2401, right: 2500 }, false],
  ])("an item %s drawn: %s", (_label, item, drawn) => expect(isDrawn(item, view)).toBe(drawn));

  it.each([
    ["in view", 1500, null],
    ["beyond 90 % of the width", 1721, 1521],
    ["left of the view", 900, 700],
  ])("the playhead %s", (_label, px, scroll) => expect(followPlayheadScroll(px, view)).toBe(scroll));
});

describe("snapping", () => {
  it.each([
    [true, false, true],
    [true, true, false],
    [false, true, true],
    [false, false, false],
  ])("setting %s with Alt %s snaps: %s", (setting, alt, snaps) => expect(snapsNow(setting, alt)).toBe(snaps));

  // At level 2, 6 px are 500 ms.
  it.each([
    ["the nearest target within 6 px", 10_300, { ms: 10_000, target: 10_000 }],
    ["not at 6 px or more", 10_500, { ms: 10_500, target: null }],
    ["the nearer of two", 10_800, { ms: 11_000, target: 11_000 }],
  ])("a point snaps to %s", (_label, ms, snapped) => expect(snapPoint(ms, [10_000, 11_000], 2)).toEqual(snapped));

  it("a drag snaps the moving edge nearest to a target and ignores the edge's own place", () => {
    // Edges 2000 and 5000 pressed; 2000 is a target of its own place and must not hold the drag.
    expect(snapDrag([2000, 5000], 1900, [2000, 7000], 2)).toEqual({ byMs: 2000, guideMs: 7000 });
    expect(snapDrag([2000], 100, [2000], 2)).toEqual({ byMs: 100, guideMs: null });
  });

  it.each([
    [3, 3, true],
    [4, 0, false],
    [0, -4, false],
  ])("a band moved %d × %d px is a click: %s", (dx, dy, click) => expect(isClick(dx, dy)).toBe(click));
});

describe("dragging an overlay or a sound layer", () => {
  const item = { range: { start: 2000, end: 5000 }, fromMs: 1000 };
  const text = { frameRate: null, clipLengthMs: 10_000, readsFile: false, fileLengthMs: null };
  const broll = { ...text, readsFile: true, fileLengthMs: 4500 };
  it.each([
    ["whole, past the end", item, "whole", 9000, text, { start: 7000, end: 10_000 }, 1000],
    ["whole, before 0", item, "whole", -9000, text, { start: 0, end: 3000 }, 1000],
    ["start of a text, before 0", item, "start", -5000, text, { start: 0, end: 5000 }, 1000],
    ["start of a b-roll, before its file begins", item, "start", -5000, broll, { start: 1000, end: 5000 }, 0],
    ["start, past its end", item, "start", 9000, text, { start: 4999, end: 5000 }, 1000],
    ["end of a text, past the clip's end", item, "end", 9000, text, { start: 2000, end: 10_000 }, 1000],
    ["end of a b-roll, past where its file ends", item, "end", 9000, broll, { start: 2000, end: 5500 }, 1000],
    ["end, before its start", item, "end", -9000, text, { start: 2000, end: 2001 }, 1000],
    [
      "start on the frame grid",
      { ...item, range: { start: 2010, end: 5000 } },
      "start",
      100,
      { ...text, frameRate: 25 },
      { start: 2100, end: 5000 },
      1000,
    ],
  ] as const)("%s", (_label, dragged, grip, byMs, limits, range, fromMs) =>
    expect(dragTimedItem(dragged, grip, byMs, limits)).toEqual({ range, fromMs }),
  );

  it.each([
    ["text", "whole", "moving text"],
    ["music", "end", "trimming music cue"],
    ["broll", "start", "trimming b-roll"],
  ] as const)("a %s by its %s grip is %s", (kind, grip, describing) => expect(dragDescribing(kind, grip)).toBe(describing));
});

describe("piece drags are named by mode", () => {
  it.each([
    ["roll", "end", "rolling a cut"],
    ["slip", "whole", "slipping a clip"],
    ["slide", "whole", "sliding a clip"],
    ["trim", "whole", "moving a clip"],
    ["trim", "start", "trimming a clip"],
    ["slip", "start", "trimming a clip"],
  ] as const)("%s by %s: %s", (mode, grip, describing) => expect(pieceDragDescribing(mode, grip)).toBe(describing));
});

describe("transition length", () => {
  it.each([
    ["dragged to 50 ms gives 100", 500, -450, 3000, 3000, 100],
    ["held by two 1500 ms pieces", 500, 5000, 1500, 1500, 1500],
    ["never past 2000", 500, 5000, 4000, 4000, 2000],
    ["held by the shorter piece before", 500, 5000, 4000, 800, 800],
  ])("%s", (_label, length, byMs, piece, previous, result) =>
    expect(dragTransitionLength(length, byMs, piece, previous)).toBe(result),
  );
});

describe("volume points", () => {
  it.each([
    ["up half the row", 0, 20, 40, 6],
    ["down a quarter", 0, -10, 40, -9],
    ["to half-dB steps", -3, 1, 40, -2],
    ["held at -30", -20, -40, 40, -30],
  ])("dragged %s", (_label, gain, up, height, result) => expect(dragVolumePoint(gain, up, height)).toBe(result));

  it.each([
    [0, 3, "Volume point 1, +3.0 dB"],
    [4, -6.5, "Volume point 5, -6.5 dB"],
    [1, 0, "Volume point 2, 0.0 dB"],
  ])("point %d at %d dB reads %s", (index, gain, label) => expect(volumePointLabel(index, gain)).toBe(label));
});

describe("export range", () => {
  it.each([
    ["none chosen is the whole clip", null, 10_000, { start: 0, end: 10_000 }],
    ["an open end follows the clip's length", { start: 2000, end: Infinity }, 12_000, { start: 2000, end: 12_000 }],
    ["a clip that shrank under the range", { start: 9000, end: Infinity }, 5000, { start: 4999, end: 5000 }],
  ])("%s", (_label, stored, clipMs, shown) => expect(shownExportRange(stored, clipMs)).toEqual(shown));

  it.each([
    ["500 to 500 gives 499", { start: 500, end: 500 }, { start: 499, end: 500 }],
    ["an end past the clip is open", { start: 100, end: 20_000 }, { start: 100, end: Infinity }],
    ["whole milliseconds", { start: 100.4, end: 900.6 }, { start: 100, end: 901 }],
    ["an end before 1 ms", { start: 0, end: 0 }, { start: 0, end: 1 }],
  ])("storing %s", (_label, chosen, stored) => expect(storedExportRange(chosen, 10_000)).toEqual(stored));

  const shown = { start: 1000, end: 3000 };
  it.each([
    ["start onto the frame grid", "start", 1010, 25, { start: 1000, end: 3000 }],
    ["start up to the end", "start", 5000, null, { start: 2999, end: 3000 }],
    ["end below the start", "end", 0, null, { start: 1000, end: 1001 }],
    ["end beyond the clip", "end", 20_000, null, { start: 1000, end: 10_000 }],
  ] as const)("moving the %s", (_label, handle, ms, frameRate, range) =>
    expect(moveLaneHandle(handle, ms, shown, 10_000, frameRate)).toEqual(range),
  );

  it.each([
    ["ArrowRight", false, 25, 1040],
    ["ArrowLeft", true, 25, 600],
    ["ArrowRight", false, null, 1001],
    ["Home", false, null, 0],
    ["End", false, null, 10_000],
    ["a", false, null, null],
  ])("%s (Shift %s) at %o fps", (key, shift, frameRate, target) =>
    expect(laneKeyTarget(key, shift, 1000, 10_000, frameRate)).toBe(target),
  );
});

describe("markerLabel", () => {
  it.each([
    [{ name: " Intro ", category: "hook" }, "Intro"],
    [{ name: "", category: "broll" }, "B-roll marker"],
    [{ name: "", category: "unknown" }, "General marker"],
  ])("%o reads %s", (marker, label) => expect(markerLabel(marker)).toBe(label));
});

describe("marker dialog", () => {
  const fields = { name: "  Intro ", category: "hook", atMs: 5000, lasts: "", note: " Check the cut " };
  it.each([
    ["a moment", fields, { atMs: 5000, durationMs: 0, name: "Intro", category: "hook", description: "Check the cut" }],
    ["a length in seconds", { ...fields, lasts: "2.5" }, { durationMs: 2500 }],
    ["a length up to the clip's end", { ...fields, lasts: "5" }, { durationMs: 5000 }],
    ["a length past the clip's end", { ...fields, lasts: "5.001" }, { invalid: "lasts" }],
    ["a negative length", { ...fields, lasts: "-1" }, { invalid: "lasts" }],
    ["a length that is not a number", { ...fields, lasts: "two" }, { invalid: "lasts" }],
    ["an unreadable moment", { ...fields, atMs: null }, { invalid: "at", problem: "Not a moment inside this clip." }],
    ["a moment past the clip", { ...fields, atMs: 10_001 }, { invalid: "at" }],
    ["a long name", { ...fields, name: "n".repeat(130) }, { name: "n".repeat(120) }],
  ])("%s", (_label, entered, result) => expect(markerFromDialog(entered, 10_000)).toMatchObject(result));
});

describe("selection bar", () => {
  const shown = { start: 1000, end: 5000 };
  it.each([
    ["inside the range", 3000, false, { setStart: true, setEnd: true }],
    ["at Out", 5000, false, { setStart: false, setEnd: true }],
    ["at In", 1000, false, { setStart: true, setEnd: false }],
    ["while held", 3000, true, { setStart: false, setEnd: false }],
  ])("the playhead %s", (_label, playhead, held, buttons) => expect(selectionBarButtons(playhead, shown, held)).toEqual(buttons));
});

describe("snap targets", () => {
  // A plain cut: 10–40 s of the recording as 0–30 s of the clip.
  const view = makeDocument({
    overlays: [overlay(0, { range: { start: 1100, end: 1200 } })],
    markers: [marker(0, { atMs: 2100, durationMs: 100 })],
    silence: [{ start: 13_000, end: 13_300 }],
  });
  view.captions.phrases = [
    { range: { start: 4100, end: 4200 }, words: [{ ...view.captions.phrases[0].words[0], range: { start: 4100, end: 4200 } }] },
  ];
  view.audio.layers = [
    soundLayer(0, { kind: "music", range: { start: 5000, end: 6000 }, fromMs: 100, beatsMs: [50, 400, 2000] }),
  ];
  view.audio.music = {
    path: "/bed.mp3",
    url: null,
    gainDb: -18,
    ducking: true,
    fadeInMs: 0,
    fadeOutMs: 0,
    beatsMs: [7000],
    durationMs: 10_000,
  };
  const pieces = timelinePieces(view);
  const at = { playheadMs: 8100, exportRange: { start: 9100, end: 9200 }, clipLengthMs: 30_000 };
  const sorted = (times: number[]) => [...times].sort((a, b) => a - b);

  it("holds every edge, the silences on the clip and the beats", () =>
    expect(sorted(snapTargets(view, pieces, at, null))).toEqual(
      sorted([
        0, 30_000, 8100, 9100, 9200, 0, 30_000, 1100, 1200, 5000, 6000, 2100, 2200, 4100, 4200, 3000, 3300, 5300, 7000, 17_000,
        27_000,
      ]),
    ));

  it.each([
    ["the playhead", { kind: "playhead" } as const, [8100]],
    ["the dragged overlay", { kind: "overlay", id: "overlay-0" } as const, [1100, 1200]],
    ["the dragged layer and its beats", { kind: "layer", id: "layer-0" } as const, [5000, 6000, 5300]],
    ["the dragged marker", { kind: "marker", atMs: 2100 } as const, [2100, 2200]],
    ["the dragged caption's words", { kind: "caption", phrase: 0 } as const, [4100, 4200]],
  ])("leaves out %s", (_label, dragged, left) => {
    const all = snapTargets(view, pieces, at, null);
    const without = snapTargets(view, pieces, at, dragged);
    expect(sorted(without)).toEqual(sorted(left.reduce((rest, time) => (rest.splice(rest.indexOf(time), 1), rest), [...all])));
  });
});

describe("goToMoment", () => {
  it.each([
    ["a timecode", "00:00:01:15", 30, 1500],
    ["seconds", "12.5", null, 12_500],
    ["the clip's end", "1:00", null, 60_000],
    ["past the clip's end", "1:00.001", null, null],
    ["an unreadable text", "soon", null, null],
  ])("%s", (_label, text, frameRate, ms) => expect(goToMoment(text, frameRate, 60_000)).toBe(ms));
});

describe("rows", () => {
  it.each<[string, { overlays?: Overlay[]; layers?: SoundLayer[]; captions?: boolean }, string[]]>([
    ["a bare clip", {}, ["video", "audio"]],
    [
      "text and a voiceover",
      { overlays: [overlay(0, { kind: "text" })], layers: [soundLayer(0)] },
      ["video", "text", "audio", "voiceover"],
    ],
    [
      "b-roll, an image, effects and a music layer",
      {
        overlays: [overlay(0, { kind: "image" }), overlay(1, { kind: "video" })],
        layers: [soundLayer(0, { kind: "effect" }), soundLayer(1, { kind: "music" })],
      },
      ["video", "broll", "overlay", "audio", "music", "sfx"],
    ],
    ["captions", { captions: true }, ["video", "captions", "audio"]],
  ])("%s shows the rows %j", (_case, { overlays = [], layers = [], captions = false }, tracks) => {
    const view = makeDocument();
    const shown = {
      overlays,
      audio: { ...view.audio, layers },
      captions: { ...view.captions, phrases: captions ? phrasesOf([["hi"]]) : [] },
    };
    expect(shownTracks(shown)).toEqual(tracks);
  });

  it("the music bed alone brings the Music row", () => {
    const view = makeDocument();
    const music = {
      path: "/m.mp3",
      url: null,
      gainDb: 0,
      ducking: false,
      fadeInMs: 0,
      fadeOutMs: 0,
      durationMs: 1000,
      beatsMs: [],
    };
    expect(shownTracks({ ...view, captions: { ...view.captions, phrases: [] }, audio: { ...view.audio, music } })).toContain(
      "music",
    );
  });

  it.each([
    ["video", false, 64],
    ["captions", false, 24],
    ["sfx", false, 24],
    ["broll", true, 20],
  ] as const)("the %s row is %i px high when folded is %s", (track, folded, px) => expect(rowHeightPx(track, folded)).toBe(px));
});

describe("rubber band", () => {
  const view = { ...makeDocument(), overlays: [overlay(0, { kind: "text", range: { start: 1000, end: 3000 } })] };
  const pieces = layOut([sequenceEntry("a", { start: 0, end: 2000 }), sequenceEntry("b", { start: 5000, end: 9000 })]);
  const rows = rowItems(view, pieces, ["video", "text"]);
  const height = (track: string) => (track === "video" ? 64 : 28);
  it.each([
    ["across the Video row over both pieces", { start: 500, end: 2500 }, 10, 40, ["a", "b"]],
    ["in the Video row over the first piece only", { start: 100, end: 900 }, 10, 40, ["a"]],
    ["down into the Text row", { start: 2500, end: 2600 }, 30, 80, ["b", "overlay-0"]],
    ["below every row", { start: 0, end: 9000 }, 100, 120, []],
  ])("%s takes %j", (_case, range, top, bottom, ids) => expect(itemsInBand(rows, height, { range, top, bottom })).toEqual(ids));

  it.each([
    ["a fresh band replaces the selection", false, ["c", "d"]],
    ["Shift adds to it, each once", true, ["a", "c", "d"]],
  ])("%s", (_case, adds, ids) =>
    expect(selectionAfterBand({ kind: "items", ids: ["a", "c"] }, ["c", "d"], adds)).toEqual({ kind: "items", ids }),
  );
});

describe("pressing an item", () => {
  const two: Selection = { kind: "items", ids: ["a", "b"] };
  it.each([
    ["a plain press selects it alone", two, { adds: false, secondary: false }, { kind: "overlay", id: "c" }, "c"],
    ["Shift adds it", two, { adds: true, secondary: false }, { kind: "items", ids: ["a", "b", "c"] }, "c"],
    ["Shift on a selected one takes it away", two, { adds: true, secondary: false }, { kind: "overlay", id: "a" }, "b"],
    ["a secondary press on a selected one keeps the selection", two, { adds: false, secondary: true }, two, "a"],
    ["a secondary press elsewhere selects that alone", two, { adds: false, secondary: true }, { kind: "overlay", id: "c" }, "c"],
    [
      "Shift on the only selected one leaves nothing",
      { kind: "overlay", id: "a" },
      { adds: true, secondary: false },
      { kind: "none" },
      "a",
    ],
  ] as [string, Selection, Press, Selection, string][])("%s", (_case, selection, press, after, id) =>
    expect(selectionAfterPress(selection, id, press)).toEqual(after),
  );
});

describe("piece readout", () => {
  it("shows the source start → end and the length", () =>
    expect(pieceReadout(layOut([sequenceEntry("a", { start: 1000, end: 4500 }, { speed: 2 })])[0], 30)).toBe(
      "00:00:01:00 → 00:00:04:15  00:00:01:23",
    ));
});

describe("waveforms", () => {
  it.each([
    [-60, 0],
    [-30, 0.5],
    [0, 1],
    [-90, 0],
    [6, 1],
  ])("%i dB stands %f high", (db, height) => expect(levelHeight(db)).toBeCloseTo(height));

  const waveform = { windowMs: 1000, levelsDb: [-30], detail: { windowMs: 100, levelsDb: [-10] } };
  it.each([
    ["the overview while detail windows are 1.2 px", 2, 1000],
    ["the detail once its windows are wider than 3 px", 5, 100],
  ])("draws %s", (_case, level, windowMs) => expect(speechLevelsAt(waveform, level)?.windowMs).toBe(windowMs));

  it("bars cover only the stretch a piece plays, placed on the clip at its speed", () => {
    const bars = waveformBars(
      [0.1, 0.2, 0.3, 0.4, null, 0.6],
      1000,
      { from: 1500, to: 5500, atMs: 10_000, speed: 2 },
      { start: 0, end: 1e9 },
    );
    expect(bars).toEqual([
      { atMs: 10_000, widthMs: 250, height: 0.2 },
      { atMs: 10_250, widthMs: 500, height: 0.3 },
      { atMs: 10_750, widthMs: 500, height: 0.4 },
      { atMs: 11_750, widthMs: 250, height: 0.6 },
    ]);
  });

  it("bars outside the part drawn are left out", () => {
    const bars = waveformBars([1, 1, 1, 1], 1000, { from: 0, to: 4000, atMs: 0, speed: 1 }, { start: 1500, end: 2500 });
    expect(bars.map((bar) => bar.atMs)).toEqual([1000, 2000]);
  });

  it("a recording piece reads the speech levels from the span's start; a media piece its peaks", () => {
    const view = {
      ...makeDocument(),
      media: [{ ...mediaEntry("/b.mp4"), durationMs: 4000, peaks: [0.5, 2, null, 0.1] }],
      waveform: { windowMs: 500, levelsDb: [-60, -30, 0], detail: null },
    };
    const recording = pieceLevels(
      view,
      sequenceEntry("a", { start: view.source.spanStartMs + 500, end: view.source.spanStartMs + 1500 }),
      2,
    );
    expect(recording).toMatchObject({ heights: [0, 0.5, 1], windowMs: 500, stretch: { from: 500, to: 1500 } });
    const media = pieceLevels(view, sequenceEntry("b", { start: 1000, end: 3000 }, { media: 0 }), 2);
    expect(media).toMatchObject({ heights: [0.5, 1, null, 0.1], windowMs: 1000, stretch: { from: 1000, to: 3000 } });
  });
});

describe("filmstrips", () => {
  it("a piece 150 px wide takes three tiles spread over its span", () =>
    expect(filmstripTiles(150, 1000, 4000)).toEqual([
      { leftPx: 0, atMs: 1000 },
      { leftPx: 72, atMs: 2000 },
      { leftPx: 144, atMs: 3000 },
    ]));

  it.each([
    [3000, 6, 1000],
    [60_000, 4, 15_000],
    [10_000, 4, 3000],
  ])("over %i ms in %i tiles, frames are taken every %i ms", (span, count, step) => expect(grabStepMs(span, count)).toBe(step));

  it.each([
    ["the first frame", 0, { column: 0, row: 0 }],
    ["the seventh frame, second in the second row", 6500, { column: 1, row: 1 }],
    ["past the end, the last frame", 20_000, { column: 4, row: 1 }],
  ])("a 5 × 2 sheet over 10 s shows %s", (_case, atMs, cell) =>
    expect(sheetCell(atMs, { columns: 5, rows: 2, durationMs: 10_000 })).toEqual(cell),
  );
});

describe("the music bed's beats", () => {
  it.each([
    ["repeat with the bed over the clip", 4000, [500, 1500, 4500, 5500, 8500]],
    ["stay once when the bed's length is unknown", null, [500, 1500]],
  ])("%s", (_case, durationMs, beats) => expect(bedBeats({ beatsMs: [500, 1500], durationMs }, 9000)).toEqual(beats));
});
