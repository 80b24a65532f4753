import { describe, expect, it } from "vitest";
import type { Mix, SoundLayer } from "./document-layers";
import {
  addAudioLayer,
  dbToGain,
  envelopePointPlace,
  dragLayerFade,
  ENVELOPE_FULL,
  envelopeDbAt,
  envelopeWithPointAt,
  fadeFactor,
  layerFileTime,
  layerGainAt,
  layerOutputTime,
  meterReading,
  musicChange,
  musicBedGainAt,
  normaliseEnvelope,
  nudgeEnvelopePoint,
  PLAYHEAD_NOT_OVER_LAYER,
  retimeLayer,
  speechGainAt,
  speechLevelAt,
  trimLayerStart,
} from "./audio-model";

const flatMix = (): Mix => ({
  speech: { gainDb: 0, muted: false },
  voiceover: { gainDb: 0, muted: false },
  music: { gainDb: 0, muted: false },
  effects: { gainDb: 0, muted: false },
});

const layer = (over: Partial<SoundLayer> = {}): SoundLayer => ({
  id: "layer-0",
  kind: "voiceover",
  path: "/takes/a.wav",
  url: null,
  range: { start: 0, end: 1000 },
  fromMs: 0,
  gainDb: 0,
  fadeInMs: 0,
  fadeOutMs: 0,
  muted: false,
  envelope: [],
  beatsMs: [],
  ...over,
});

describe("dbToGain", () => {
  it.each([
    [0, 1],
    [20, 10],
    [-20, 0.1],
    [-6, 0.501],
  ])("%d dB → %d", (db, gain) => expect(dbToGain(db)).toBeCloseTo(gain, 3));
});

describe("fadeFactor over 0..1000 with 300 ms fades", () => {
  it.each([
    [-1, 0],
    [0, 0],
    [150, 0.5],
    [500, 1],
    [850, 0.5],
    [1000, 0],
  ])("at %d → %d", (t, factor) => expect(fadeFactor({ start: 0, end: 1000 }, 300, 300, t)).toBeCloseTo(factor));

  it("without fades is 1 inside the range", () => expect(fadeFactor({ start: 0, end: 1000 }, 0, 0, 0)).toBe(1));
});

describe("layer file time", () => {
  const take = layer({ range: { start: 1000, end: 3000 }, fromMs: 500 });
  it.each([
    [999, null],
    [1000, 500],
    [2999, 2499],
    [3000, null],
  ])("output %d → file %o", (t, f) => expect(layerFileTime(take, t)).toBe(f));
  it.each([
    [499, null],
    [500, 1000],
    [2500, null],
  ])("file %d → output %o", (f, t) => expect(layerOutputTime(take, f)).toBe(t));
});

describe("normaliseEnvelope", () => {
  it.each([
    [
      "clamps into -60..12",
      [
        { atMs: 0, gainDb: 20 },
        { atMs: 5, gainDb: -70 },
      ],
      [
        { atMs: 0, gainDb: 12 },
        { atMs: 5, gainDb: -60 },
      ],
    ],
    [
      "a later point at the same time replaces the earlier in its place",
      [
        { atMs: 300, gainDb: -6 },
        { atMs: 100, gainDb: 0 },
        { atMs: 300, gainDb: -3 },
      ],
      [
        { atMs: 100, gainDb: 0 },
        { atMs: 300, gainDb: -3 },
      ],
    ],
  ])("%s", (_label, points, normalised) => expect(normaliseEnvelope(points)).toEqual(normalised));

  it("keeps the first 64 by time", () => {
    const points = Array.from({ length: 70 }, (_, i) => ({ atMs: 70 - i, gainDb: 0 }));
    const kept = normaliseEnvelope(points);
    expect(kept).toHaveLength(64);
    expect(kept[0].atMs).toBe(1);
    expect(kept[63].atMs).toBe(64);
  });
});

describe("envelopeDbAt", () => {
  // Output time = file time + 1000 here, so the envelope is read in file time.
  const shaped = layer({
    range: { start: 1000, end: 2000 },
    fromMs: 0,
    envelope: [
      { atMs: 300, gainDb: 0 },
      { atMs: 100, gainDb: -6 },
    ],
  });
  it.each([
    ["before the first point", 1050, -6],
    ["between two points", 1200, -3],
    ["after the last point", 1500, 0],
    ["outside the layer", 500, 0],
  ])("%s", (_label, t, db) => expect(envelopeDbAt(shaped, t)).toBeCloseTo(db));

  it("is 0 dB without points", () => expect(envelopeDbAt(layer(), 500)).toBe(0));
});

describe("layerGainAt", () => {
  const mix = flatMix();
  mix.effects.gainDb = -6;
  it.each([
    ["level and track add", layer({ kind: "effect", gainDb: -14 }), mix, 500, dbToGain(-20)],
    ["a muted layer", layer({ muted: true }), mix, 500, 0],
    ["a muted track", layer({ kind: "music" }), { ...mix, music: { gainDb: 0, muted: true } }, 500, 0],
    ["half way into a fade", layer({ fadeInMs: 200 }), mix, 100, 0.5],
    ["with the envelope", layer({ envelope: [{ atMs: 0, gainDb: -20 }] }), mix, 500, dbToGain(-20)],
  ])("%s", (_label, take, trackMix, t, gain) => expect(layerGainAt(take, trackMix, t)).toBeCloseTo(gain));
});

describe("musicBedGainAt", () => {
  const bed = { gainDb: -18, ducking: true, fadeInMs: 0, fadeOutMs: 0 };
  it.each([
    ["ducked under speech at -30 dB", bed, -30, dbToGain(-30)],
    ["not ducked at -40 dB", bed, -40, dbToGain(-18)],
    ["not ducked without a waveform", bed, null, dbToGain(-18)],
    ["not ducked with ducking off", { ...bed, ducking: false }, -30, dbToGain(-18)],
  ])("%s", (_label, music, speechDb, gain) => expect(musicBedGainAt(music, flatMix(), 500, 10_000, speechDb)).toBeCloseTo(gain));

  it("is silent past the clip's end and when the music track is muted", () => {
    expect(musicBedGainAt(bed, flatMix(), 10_000, 10_000, null)).toBe(0);
    expect(musicBedGainAt(bed, { ...flatMix(), music: { gainDb: 0, muted: true } }, 500, 10_000, null)).toBe(0);
  });
});

describe("speechGainAt", () => {
  const audio = { speechGainDb: -3, mix: { ...flatMix(), speech: { gainDb: -3, muted: false } } };
  it.each([
    ["a linked piece", audio, { audio: { kind: "linked" } }, dbToGain(-6)],
    ["a muted piece", audio, { audio: { kind: "muted" } }, 0],
    [
      "a detached piece",
      audio,
      { audio: { kind: "detached", media: null, sourceStartMs: 0, sourceEndMs: 10, gainDb: 0, fadeInMs: 0, fadeOutMs: 0 } },
      0,
    ],
    ["no piece", audio, null, 0],
    [
      "speech muted in the mix",
      { ...audio, mix: { ...audio.mix, speech: { gainDb: 0, muted: true } } },
      { audio: { kind: "linked" } },
      0,
    ],
  ] as const)("%s", (_label, doc, piece, gain) => expect(speechGainAt(doc, piece)).toBeCloseTo(gain));
});

describe("speechLevelAt", () => {
  const waveform = { windowMs: 100, levelsDb: [-50, -20], detail: null };
  it.each([
    ["the window holding the time", waveform, 150, -20],
    ["past the list", waveform, 200, null],
    ["a negative time", waveform, -1, null],
    ["a zero window", { windowMs: 0, levelsDb: [-20], detail: null }, 0, null],
    ["no window", { windowMs: null, levelsDb: [-20], detail: null }, 0, null],
    ["a window without a level", { windowMs: 100, levelsDb: [null], detail: null }, 0, null],
    ["the detailed list first", { ...waveform, detail: { windowMs: 10, levelsDb: [-60, -10] } }, 15, -10],
    ["no waveform", null, 0, null],
  ])("%s", (_label, wave, ms, db) => expect(speechLevelAt(wave, ms)).toBe(db));
});

describe("dragLayerFade on a 3000 ms layer", () => {
  const take = layer({ range: { start: 0, end: 3000 }, fadeInMs: 500, fadeOutMs: 1000 });
  it.each([
    ["fade in longer", "in", 250.4, { fadeInMs: 750, fadeOutMs: 1000 }],
    ["fade in past length − fade out stops there", "in", 5000, { fadeInMs: 2000, fadeOutMs: 1000 }],
    ["fade in below 0", "in", -900, { fadeInMs: 0, fadeOutMs: 1000 }],
    ["fade out dragged left grows", "out", -300, { fadeInMs: 500, fadeOutMs: 1300 }],
    ["fade out past length − fade in stops there", "out", -9000, { fadeInMs: 500, fadeOutMs: 2500 }],
  ] as const)("%s", (_label, edge, delta, fades) => expect(dragLayerFade(take, edge, delta)).toMatchObject(fades));

  it("never passes 10000 ms", () => {
    const long = layer({ range: { start: 0, end: 60_000 } });
    expect(dragLayerFade(long, "in", 20_000).fadeInMs).toBe(10_000);
    expect(dragLayerFade(long, "out", -20_000).fadeOutMs).toBe(10_000);
  });
});

describe("nudgeEnvelopePoint", () => {
  const take = layer({
    envelope: [
      { atMs: 0, gainDb: -0.2 },
      { atMs: 100, gainDb: 5 },
    ],
  });
  it.each([
    ["rounds to half dB steps", 0, 1.1, 1],
    ["a negative zero becomes 0", 0, 0.1, 0],
    ["clamped to +6", 1, 3, 6],
    ["clamped to -30", 1, -40, -30],
  ])("%s", (_label, index, delta, gainDb) => {
    const gain = nudgeEnvelopePoint(take, index, delta).envelope[index].gainDb;
    expect(Object.is(gain, gainDb)).toBe(true);
  });

  it("leaves the envelope as it is for a missing index", () => expect(nudgeEnvelopePoint(take, 5, 1)).toBe(take));
});

describe("envelopeWithPointAt", () => {
  const take = layer({
    range: { start: 1000, end: 2000 },
    fromMs: 200,
    envelope: [
      { atMs: 200, gainDb: -6 },
      { atMs: 1200, gainDb: 0 },
    ],
  });
  it("holds the level heard at the playhead, at its file time", () => {
    expect(envelopeWithPointAt(take, 1333)).toEqual({
      envelope: [
        { atMs: 200, gainDb: -6 },
        { atMs: 533, gainDb: -4 },
        { atMs: 1200, gainDb: 0 },
      ],
    });
  });
  it.each([
    ["the playhead off the layer", take, 2000, PLAYHEAD_NOT_OVER_LAYER],
    [
      "a 65th point",
      layer({ envelope: Array.from({ length: 64 }, (_, i) => ({ atMs: i * 10, gainDb: 0 })) }),
      500,
      ENVELOPE_FULL,
    ],
  ])("refuses %s", (_label, shaped, t, reason) => expect(envelopeWithPointAt(shaped, t)).toEqual({ reason }));
});

describe("addAudioLayer", () => {
  const existing = [layer()];
  const noLength = { path: "/fx/door.wav", url: "/asset/door", durationMs: null };
  it.each([
    ["no media length, well before the end", noLength, 2000, undefined, { start: 2000, end: 7000 }],
    ["the media's own length", { ...noLength, durationMs: 1200 }, 2000, undefined, { start: 2000, end: 3200 }],
    ["near the end it starts earlier to keep its length", noLength, 18_000, undefined, { start: 15_000, end: 20_000 }],
    ["at the very end it still lasts its length", noLength, 20_000, undefined, { start: 15_000, end: 20_000 }],
    ["a given range shorter than the media", noLength, 0, { start: 4000, end: 6000 }, { start: 4000, end: 6000 }],
    [
      "a given range longer than the media",
      { ...noLength, durationMs: 1000 },
      0,
      { start: 4000, end: 6000 },
      { start: 4000, end: 5000 },
    ],
  ])("%s", (_label, media, playheadMs, range, expected) => {
    const added = addAudioLayer(existing, media, "effect", { playheadMs, clipLengthMs: 20_000, range });
    expect(added.layer.range).toEqual(expected);
  });

  it("gives a clip shorter than the media the whole clip", () => {
    const added = addAudioLayer([], noLength, "music", { playheadMs: 3000, clipLengthMs: 3500 });
    expect(added.layer.range).toEqual({ start: 0, end: 3500 });
  });

  it("appends a plain layer named by the count", () => {
    const added = addAudioLayer(existing, noLength, "effect", { playheadMs: 0, clipLengthMs: 20_000 });
    expect(added.edit).toEqual({ kind: "audioLayers", layers: [existing[0], added.layer], describing: "laying sound over it" });
    expect(added.layer).toMatchObject({
      id: "layer-1",
      kind: "effect",
      path: "/fx/door.wav",
      url: "/asset/door",
      fromMs: 0,
      gainDb: 0,
      muted: false,
      envelope: [],
    });
  });
});

describe("a layer's time fields", () => {
  const layers = [layer(), layer({ id: "layer-1", range: { start: 2000, end: 4000 }, fromMs: 300 })];
  const at = { frameRate: 25, clipLengthMs: 10_000 };
  it.each([
    ["a start onto the frame grid", "start", 1010, { start: 1000, end: 4000 }],
    ["a start before 0", "start", -500, { start: 0, end: 4000 }],
    ["an end past the clip", "end", 12_000, { start: 2000, end: 10_000 }],
    ["a range shorter than a frame", "end", 2015, null],
    ["an end before the start", "end", 1000, null],
    ["the same time", "start", 2000, null],
    ["an unreadable text", "start", null, null],
  ] as const)("%s", (_label, field, value, range) => {
    const edit = retimeLayer(layers, 1, field, value, at);
    expect(edit && edit.kind === "audioLayers" ? edit.layers[1].range : edit).toEqual(range);
    if (edit) expect(edit).toMatchObject({ describing: "retiming a take", layers: [layers[0], {}] });
  });

  it.each([
    ["a new file start", 1200, 1200],
    ["a negative one starts at 0", -50, 0],
    ["the same one", 300, null],
    ["an unreadable one", null, null],
  ])("starts in the file at %s", (_label, value, fromMs) => {
    const edit = trimLayerStart(layers, 1, value);
    expect(edit && edit.kind === "audioLayers" ? [edit.describing, edit.layers[1].fromMs] : edit).toEqual(
      fromMs === null ? null : ["trimming a take", fromMs],
    );
  });

  it.each([
    [100, "Before it starts"],
    [300, 2000],
    [2300, 4000],
    [2301, "After it ends"],
  ])("a volume point at file time %d sits at %s", (atMs, place) =>
    expect(envelopePointPlace(layers[1], { atMs, gainDb: 0 })).toBe(place),
  );
});

describe("music changes", () => {
  const bed = { path: "/bed.mp3", gainDb: -10, ducking: false, fadeInMs: 0, fadeOutMs: 200 };
  it.each([
    [
      "a first bed takes the new-bed settings",
      null,
      { path: "/new.mp3" },
      { path: "/new.mp3", gainDb: -18, duck: true, fadeInMs: 500, fadeOutMs: 800 },
    ],
    [
      "a level laid over the bed",
      bed,
      { gainDb: -12 },
      { path: "/bed.mp3", gainDb: -12, duck: false, fadeInMs: 0, fadeOutMs: 200 },
    ],
    ["nothing without a file", null, { gainDb: -12 }, null],
    ["nothing for an empty path", { ...bed, path: "" }, { fadeInMs: 100 }, null],
  ])("%s", (_label, music, change, edit) => expect(musicChange(music, change)).toEqual(edit && { kind: "music", ...edit }));
});

describe("the level meter", () => {
  const full = [1, -1, 1, -1];
  const quiet = [0.001, -0.001];
  it.each([
    ["a full-scale signal fills it, in the warning colour", full, 0, { shown: 1, warning: true }],
    ["-60 dB sits below the floor", quiet, 0, { shown: 0, warning: false }],
    ["silence falls back by 0.86 a frame", [], 0.5, { shown: 0.43, warning: false }],
    ["-24 dB reads half the scale", [0.0631, -0.0631], 0, { shown: 0.5, warning: false }],
    ["just under 42/48", [0.5, -0.5], 0, { shown: 0.87, warning: false }],
    ["above 42/48", [0.6, -0.6], 0, { shown: 0.91, warning: true }],
  ])("%s", (_label, samples, shown, reading) => expect(meterReading(samples, shown)).toEqual(reading));
});
