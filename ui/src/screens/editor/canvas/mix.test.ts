import { describe, expect, it } from "vitest";
import type { ClipDocument } from "../model/document";
import type { AudioSection, MixPart } from "../model/document-layers";
import { makeDocument, mediaEntry, overlay, sequenceEntry, soundLayer } from "../model/document-fixture";
import { timelinePieces } from "../model/timeline";
import type { SoundTrack } from "../session/store-types";
import { deckPlan, assignDecks } from "./deck-plan";
import { type MixGains, mixAt, pieceSoundFileTime, pieceSounds } from "./mix";

const LENGTH = 10_000;
const PLAIN: MixPart = { gainDb: 0, muted: false };
const MINUS_6 = 10 ** (-6 / 20);
const MINUS_12 = 10 ** (-12 / 20);

// Two pieces of the recording with a one-second dissolve from 4 to 5 s, a voice, a bed and footage that keeps its sound.
function documentWith(audio: Partial<AudioSection> = {}, speechDb: number | null = -20): ClipDocument {
  const plain = makeDocument();
  return makeDocument({
    sequence: [
      sequenceEntry("clip-0", { start: 10_000, end: 15_000 }, { timelineStartMs: 0, timelineEndMs: 5000 }),
      sequenceEntry(
        "clip-1",
        { start: 20_000, end: 26_000 },
        { timelineStartMs: 4000, timelineEndMs: LENGTH, transition: { kind: "crossfade", ms: 1000 } },
      ),
    ],
    overlays: [
      overlay(0, {
        kind: "video",
        keepAudio: true,
        range: { start: 2000, end: 6000 },
        motion: { enter: "fade", exit: "none", ms: 1000 },
      }),
      overlay(1, { kind: "video", keepAudio: false }),
    ],
    waveform: { windowMs: 1000, levelsDb: Array.from({ length: 30 }, () => speechDb), detail: null },
    audio: {
      ...plain.audio,
      layers: [soundLayer(0, { range: { start: 1000, end: 5000 }, gainDb: -6 })],
      music: {
        path: "/m/bed.mp3",
        url: null,
        gainDb: 0,
        ducking: true,
        fadeInMs: 0,
        fadeOutMs: 0,
        beatsMs: [],
        durationMs: 60_000,
      },
      ...audio,
    },
  });
}

function gainsAt(
  view: ClipDocument,
  t: number,
  over: { soloed?: SoundTrack | null; volume?: number; muted?: boolean } = {},
): MixGains {
  const pieces = timelinePieces(view);
  const { holds, live } = assignDecks([null, null], 0, deckPlan(pieces, t));
  return mixAt({ view, pieces, lengthMs: LENGTH, t, holds, live, soloed: null, volume: 1, muted: false, ...over });
}

describe("the preview mixer's gains", () => {
  it("hears only the live deck outside a transition, and shares between both inside one", () => {
    expect(gainsAt(documentWith(), 2000).decks).toEqual([1, 0]);
    const middle = gainsAt(documentWith(), 4500).decks;
    expect(middle[0] + middle[1]).toBeCloseTo(1);
    expect(middle[0]).toBeCloseTo(0.5);
  });

  it.each<[string, Partial<AudioSection>, number, Partial<MixGains>]>([
    ["a voice at its gain, silent outside its range", {}, 3000, { layers: { "layer-0": MINUS_6 } }],
    ["a voice outside its range", {}, 6000, { layers: { "layer-0": 0 } }],
    [
      "a muted voice group silences the voice",
      { mix: { speech: PLAIN, voiceover: { gainDb: 0, muted: true }, music: PLAIN, effects: PLAIN } },
      3000,
      { layers: { "layer-0": 0 } },
    ],
    [
      "muted speech silences the decks",
      { mix: { speech: { gainDb: 0, muted: true }, voiceover: PLAIN, music: PLAIN, effects: PLAIN } },
      2000,
      { decks: [0, 0] },
    ],
    [
      "footage keeping its sound fades in over its entrance, at the effects group's gain",
      { mix: { speech: PLAIN, voiceover: PLAIN, music: PLAIN, effects: { gainDb: -6, muted: false } } },
      2500,
      { overlays: { "overlay-0": MINUS_6 * 0.5 } },
    ],
    ["the bed ducks 12 dB under speech louder than -35 dB", {}, 2000, { music: MINUS_12 }],
    ["the bed without ducking stays", { music: { ...documentWith().audio.music!, ducking: false } }, 2000, { music: 1 }],
  ])("%s", (_name, audio, t, expected) => {
    expect(gainsAt(documentWith(audio), t)).toMatchObject(expected);
  });

  it("does not duck the bed under quiet speech", () => {
    expect(gainsAt(documentWith({}, -50), 2000).music).toBe(1);
  });

  it("silences every source off the soloed track", () => {
    const gains = gainsAt(documentWith(), 3000, { soloed: "music" });
    expect(gains).toMatchObject({ decks: [0, 0], layers: { "layer-0": 0 }, overlays: { "overlay-0": 0 } });
    expect(gains.music).toBeCloseTo(MINUS_12);
  });

  it.each([
    ["the preview volume", { volume: 0.4 }, 0.4],
    ["muted", { volume: 0.4, muted: true }, 0],
  ])("puts %s over everything", (_name, over, master) => {
    expect(gainsAt(documentWith(), 2000, over).master).toBe(master);
  });
});

// The second piece plays its own file's sound from 40 s: -6 dB, a one-second fade in and a two-second fade out.
function detachedDocument(mix: Partial<AudioSection["mix"]> = {}): ClipDocument {
  const plain = documentWith();
  const [first, second] = plain.sequence;
  return {
    ...plain,
    media: [mediaEntry("/media/voice.mp4", 0)],
    sequence: [
      first,
      {
        ...second,
        audio: {
          kind: "detached",
          media: 0,
          sourceStartMs: 40_000,
          sourceEndMs: 46_000,
          gainDb: -6,
          fadeInMs: 1000,
          fadeOutMs: 2000,
        },
      },
    ],
    audio: { ...plain.audio, mix: { ...plain.audio.mix, ...mix } },
  };
}

describe("a piece's detached sound in the preview", () => {
  const key = "piece-sound-clip-1";
  it.each<[string, Partial<AudioSection["mix"]>, number, number]>([
    ["at its own level once faded in", {}, 6000, MINUS_6],
    ["with the speech group's level added", { speech: { gainDb: -6, muted: false } }, 6000, MINUS_12],
    ["half way through its fade in", {}, 4500, MINUS_6 * 0.5],
    ["half way through its fade out", {}, 9000, MINUS_6 * 0.5],
    ["silent before the piece starts", {}, 3000, 0],
    ["silent while the speech group is muted", { speech: { gainDb: 0, muted: true } }, 6000, 0],
  ])("plays %s", (_name, mix, t, gain) => {
    expect(gainsAt(detachedDocument(mix), t).pieces[key]).toBeCloseTo(gain);
  });

  it("is silenced when another track is soloed, and heard when the clip's own sound is", () => {
    expect(gainsAt(detachedDocument(), 6000, { soloed: "music" }).pieces[key]).toBe(0);
    expect(gainsAt(detachedDocument(), 6000, { soloed: "audio" }).pieces[key]).toBeCloseTo(MINUS_6);
  });

  it("leaves the linked sound of its own piece off the decks", () => {
    expect(gainsAt(detachedDocument(), 6000).decks).toEqual([0, 0]);
  });

  it("plays from its medium's address, in step with the playhead, and stops at the end of its source range", () => {
    const view = detachedDocument();
    const [sound] = pieceSounds(view, timelinePieces(view), "/asset/recording.mp4");
    expect(sound).toMatchObject({ key, url: "asset://localhost/media/voice.mp4" });
    expect([3999, 4000, 6500, 9999, 10_000].map((t) => pieceSoundFileTime(sound.piece, t))).toEqual([
      null,
      40_000,
      42_500,
      45_999,
      null,
    ]);
  });

  it("plays the recording's sound from the recording's address", () => {
    const view = detachedDocument();
    const sequence = view.sequence.map((clip) =>
      clip.audio.kind === "detached" ? { ...clip, audio: { ...clip.audio, media: null } } : clip,
    );
    const [sound] = pieceSounds(view, timelinePieces({ ...view, sequence }), "/asset/recording.mp4");
    expect(sound.url).toBe("/asset/recording.mp4");
  });
});
