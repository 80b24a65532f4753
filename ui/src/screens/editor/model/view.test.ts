import { describe, expect, it } from "vitest";
import {
  compileChange,
  fillerWire,
  followWire,
  layerWire,
  manualFramingWire,
  mediaPaths,
  markerWire,
  mixWire,
  musicWire,
  overlayWire,
  sequenceWire,
  viewCuts,
  viewSequence,
  type EditCommand,
  type WireChange,
  type WireFollow,
} from "./change";
import type { ClipDocument } from "./document";
import type { FollowSection, ManualFraming } from "./document-frame";
import { makeDocument, marker, mediaEntry, overlay, phrasesOf, sequenceEntry, soundLayer, SPAN } from "./document-fixture";
import { lookFromWire, lookToWire } from "./look-wire";
import { viewOf } from "./view";

const plain = makeDocument();
const words = plain.captions.phrases.flatMap((phrase) => phrase.words);
const manual: ManualFraming = {
  zoom: 2,
  keyframes: [{ sourceMs: 12_000, x: 0.5, y: 0.5, punch: 1.5 }],
  automatic: "split_screen",
};
const follow: FollowSection = {
  targets: [
    { id: "a", label: "Host", kind: "person", anchors: [], track: "track-a" },
    { id: "b", label: null, kind: "object", anchors: [], track: "track-b" },
  ],
  range: { start: 10_000, end: 20_000 },
  style: "tight",
  padding: 0,
  group: "together",
  priority: null,
  showMarker: true,
  automatic: "grid",
  review: [
    { target: "a", range: { start: 1, end: 2 }, reason: "lost" },
    { target: "b", range: { start: 3, end: 4 }, reason: "lost" },
  ],
  apart: [{ start: 5, end: 6 }],
};
const following = makeDocument({
  follow,
  frame: { ...plain.frame, marker: { paths: [[{ timeMs: 0, x: 0.5, y: 0.5, size: 0.1 }]] } },
});
const framedByHand = makeDocument({ frame: { ...plain.frame, manual } });
const broll = mediaEntry("/media/broll.mp4");
const music = {
  path: "/media/song.mp3",
  url: "asset://localhost/media/song.mp3",
  gainDb: -18,
  ducking: true,
  fadeInMs: 500,
  fadeOutMs: 1_000,
  beatsMs: [100, 600],
  durationMs: 90_000,
};
const withSound = makeDocument({ audio: { ...plain.audio, music, layers: [soundLayer(0, { beatsMs: [5, 10] })] } });

describe("viewOf", () => {
  it.each([null, undefined, {}])("gives the document itself for no change (%j)", (change) => {
    expect(viewOf(plain, change)).toBe(plain);
  });

  it("keeps every part the change does not touch as the very same object", () => {
    const view = viewOf(plain, { title: "New" });
    expect(view.clip).toEqual({ ...plain.clip, title: "New" });
    for (const member of ["captions", "frame", "audio", "edit", "sequence", "overlays", "markers", "media", "source"] as const)
      expect(view[member]).toBe(plain[member]);
  });

  it("drops the follow and its marker when a layout comes without a follow", () => {
    const view = viewOf(following, { layout: "grid" });
    expect(view.follow).toBeNull();
    expect(view.frame).toMatchObject({ layout: "grid", marker: null });
  });

  it("drops framing by hand when a layout comes without framing, as the engine does", () => {
    expect(viewOf(framedByHand, { layout: "grid" }).frame.manual).toBeNull();
  });

  it.each([
    ["active_speaker", "active_speaker"],
    ["split_screen", "active_speaker"],
    ["action_crop", "action_crop"],
  ])("works the frame out from framing by hand over %s", (layout, shown) => {
    const document = makeDocument({
      frame: { ...plain.frame, layout, panes: [{ cell: { x: 0, y: 0, width: 1, height: 0.5 }, keyframes: [] }], frameStrip: 0.2 },
    });
    const frame = viewOf(document, { framing: { zoom: 2, keyframes: [{ source_ms: 12_000, x: 0.1, y: 0.5 }] } }).frame;
    expect(frame.manual).toEqual({ zoom: 2, keyframes: [{ sourceMs: 12_000, x: 0.1, y: 0.5, punch: 1 }], automatic: layout });
    // A 9:16 window in a 16:9 recording, halved by the zoom, held inside the picture.
    expect(frame).toMatchObject({ layout: shown, cropWidth: 0.158203125, cropHeight: 0.5, panes: [], frameStrip: 0 });
    expect(frame.keyframes).toEqual([{ timeMs: 2_000, x: expect.closeTo(0.1 - 0.158203125 / 2, 12), y: 0.25, punch: 1 }]);
  });

  it("keeps the engine's centres when framing by hand has no positions", () => {
    const frame = viewOf(framedByHand, { framing: { zoom: 2, keyframes: [] } }).frame;
    expect(frame.manual?.automatic).toBe("split_screen");
    expect(frame.keyframes[0].x + frame.cropWidth / 2).toBeCloseTo(0.3 + plain.frame.cropWidth / 2);
  });

  it.each([
    [
      "the same file keeps what the document knows",
      makeDocument({
        frame: {
          ...plain.frame,
          filler: { path: "/media/below.mp4", fromMs: 0, name: "Below", url: "u", proxyUrl: "p", durationMs: 9 },
        },
      }),
      "/media/below.mp4",
      { name: "Below", url: "u", proxyUrl: "p", durationMs: 9 },
    ],
    [
      "a listed file takes its media entry",
      makeDocument({ media: [broll] }),
      broll.path,
      { name: "broll.mp4", url: broll.url, proxyUrl: null, durationMs: 8_000 },
    ],
    [
      "an unknown file is named after its path",
      plain,
      "C:\\clips\\below.mp4",
      { name: "below.mp4", url: null, proxyUrl: null, durationMs: null },
    ],
  ])("puts a video below: %s", (_, document, path, members) => {
    expect(viewOf(document, { filler: { path, from_ms: 250 } }).frame.filler).toEqual({ path, fromMs: 250, ...members });
  });

  it("shows a new follow in its editable form and keeps the review of tracks still followed", () => {
    const wire: WireFollow = {
      targets: [
        {
          id: "c",
          kind: "person",
          anchors: [{ source_ms: 11_000, x: 0.1, y: 0.2, width: 0.3, height: 0.4, corrected: true }],
          track: "track-a",
        },
      ],
      range: { start_ms: 11_000, end_ms: 12_000 },
      style: "loose",
      group: "apart",
    };
    const view = viewOf({ ...following, frame: { ...following.frame, manual } }, { follow: wire });
    expect(view.follow).toEqual({
      targets: [
        {
          id: "c",
          label: null,
          kind: "person",
          anchors: [{ sourceMs: 11_000, area: { x: 0.1, y: 0.2, width: 0.3, height: 0.4 }, corrected: true }],
          track: "track-a",
        },
      ],
      range: { start: 11_000, end: 12_000 },
      style: "loose",
      padding: 0,
      group: "apart",
      priority: null,
      showMarker: false,
      automatic: "grid",
      review: [follow.review[0]],
      apart: follow.apart,
    });
    expect(view.frame).toMatchObject({ manual: null, marker: null });
    expect(viewOf(framedByHand, { follow: wire }).follow?.automatic).toBe("split_screen");
  });

  it("empties the pieces on cuts without a sequence and works the segments out from the span", () => {
    const pieces = makeDocument({ sequence: [sequenceEntry("clip-0", SPAN)] });
    const view = viewOf(pieces, { start_ms: 11_000, cuts: [{ start_ms: 12_000, end_ms: 13_000 }] });
    expect(view.sequence).toEqual([]);
    expect(view.edit).toEqual({
      segments: [
        { source: { start: 11_000, end: 12_000 }, output: { start: 0, end: 1_000 } },
        { source: { start: 13_000, end: 40_000 }, output: { start: 1_000, end: 28_000 } },
      ],
      removals: [{ range: { start: 12_000, end: 13_000 }, reason: "by_hand" }],
    });
    expect(viewOf(pieces, { restore_cuts: true }).edit).toEqual({
      segments: [{ source: SPAN, output: { start: 0, end: 30_000 } }],
      removals: [],
    });
  });

  it("works the segments out again for a new span, holding the cuts inside it", () => {
    const document = viewOf(plain, {
      cuts: [
        { start_ms: 12_000, end_ms: 13_000 },
        { start_ms: 30_000, end_ms: 35_000 },
      ],
    });
    const view = viewOf(document, { start_ms: 12_500, end_ms: 32_000 });
    expect(view.edit).toEqual({
      segments: [{ source: { start: 13_000, end: 30_000 }, output: { start: 0, end: 17_000 } }],
      removals: [
        { range: { start: 12_500, end: 13_000 }, reason: "by_hand" },
        { range: { start: 30_000, end: 32_000 }, reason: "by_hand" },
      ],
    });
    expect(compileChange({ kind: "cut", ranges: [{ start: 20_000, end: 21_000 }] }, view)?.forward).toHaveProperty("cuts");
  });

  it("lays the pieces out again, keeps the document's ids and computed frames, and cuts what no recording piece covers", () => {
    const computed = { layout: "grid", keyframes: [], cropWidth: 0.5, cropHeight: 0.5, panes: [], frameStrip: 0 };
    const document = makeDocument({
      media: [broll],
      sequence: [
        sequenceEntry("first", { start: 10_000, end: 20_000 }, { framing: { kind: "layout", layout: "grid", frame: computed } }),
      ],
      edit: { segments: [], removals: [{ range: { start: 20_000, end: 40_000 }, reason: "pace" }] },
    });
    const view = viewOf(document, {
      sequence: [
        {
          media: null,
          source_start_ms: 10_000,
          source_end_ms: 20_000,
          audio: { kind: "linked" },
          transition: null,
          framing: { kind: "layout", layout: "grid" },
        },
        {
          media: 0,
          source_start_ms: 0,
          source_end_ms: 4_000,
          audio: { kind: "muted" },
          transition: { kind: "crossfade", ms: 500 },
          framing: { kind: "fit" },
          speed: 2,
        },
        {
          media: null,
          source_start_ms: 30_000,
          source_end_ms: 40_000,
          audio: {
            kind: "detached",
            media: 0,
            source_start_ms: 0,
            source_end_ms: 900,
            gain_db: -3,
            fade_in_ms: 0,
            fade_out_ms: 0,
          },
          transition: { kind: "cut" },
          framing: { kind: "layout", layout: "split_screen", boxes: [{ x: 0.5, y: 0.5, zoom: 2, shape: 0.5 }] },
          colour: { warmth: 0.3 },
        },
      ],
    });
    expect(view.sequence.map((clip) => [clip.id, clip.timelineStartMs, clip.timelineEndMs, clip.speed])).toEqual([
      ["first", 0, 10_000, 1],
      ["clip-1", 9_500, 11_500, 2],
      ["clip-2", 11_500, 21_500, 1],
    ]);
    expect(view.sequence[0].framing).toEqual({ kind: "layout", layout: "grid", frame: computed });
    expect(view.sequence[1].audio).toEqual({ kind: "muted" });
    expect(view.sequence[2].colour).toEqual({ exposure: 0, contrast: 1, saturation: 1, warmth: 0.3, look: null });
    expect(view.sequence[2].framing).toMatchObject({
      kind: "layout",
      layout: "split_screen",
      frame: { cropHeight: 0.5, cropWidth: 0.140625 },
    });
    expect(view.edit.removals).toEqual([{ range: { start: 20_000, end: 30_000 }, reason: "by_hand" }]);
    expect(
      viewOf(document, {
        sequence: [
          {
            media: null,
            source_start_ms: 10_000,
            source_end_ms: 20_000,
            audio: { kind: "linked" },
            transition: null,
            framing: { kind: "auto" },
          },
        ],
      }).edit.removals,
    ).toEqual([{ range: { start: 20_000, end: 40_000 }, reason: "pace" }]);
  });

  it("moves retimed words, lets a caption take its words' change, and never lets it run into the next", () => {
    const document = makeDocument({
      captions: {
        ...plain.captions,
        phrases: phrasesOf([
          ["a", "b"],
          ["c", "d"],
        ]),
      },
    });
    const shiftedFirst = viewOf(document, {
      word_timing: [{ source_start_ms: 10_400, start_shift_ms: 100, end_shift_ms: 300 }],
      word_hidden: [{ source_start_ms: 10_000, hidden: true }],
    }).captions.phrases;
    expect(shiftedFirst[0].words[1]).toMatchObject({ range: { start: 500, end: 1_100 }, shift: { startMs: 100, endMs: 300 } });
    expect(shiftedFirst[0].words[0].hidden).toBe(true);
    // The word goes where it was moved; its caption stops where the next begins.
    expect(shiftedFirst[0].range).toEqual({ start: 0, end: 800 });
    expect(shiftedFirst[1]).toBe(document.captions.phrases[1]);
    const back = viewOf(
      { ...document, captions: { ...document.captions, phrases: shiftedFirst } },
      { word_timing: [{ source_start_ms: 10_400, start_shift_ms: 0, end_shift_ms: 0 }] },
    );
    expect(back.captions.phrases[0].words[1]).toMatchObject({ range: { start: 400, end: 800 }, shift: null });
  });

  it("replaces the breaks at listed words, an automatic one only removing", () => {
    const document = makeDocument({
      captions: {
        ...plain.captions,
        boundaries: [
          { sourceStartMs: 10_400, kind: "split" },
          { sourceStartMs: 10_800, kind: "join" },
        ],
      },
    });
    const view = viewOf(document, {
      caption_boundaries: [
        { source_start_ms: 10_400, kind: "auto" },
        { source_start_ms: 10_800, kind: "split" },
      ],
    });
    expect(view.captions.boundaries).toEqual([{ sourceStartMs: 10_800, kind: "split" }]);
  });

  it("gives a word whose own colour is taken away the colour its highlight gives its new text", () => {
    const view = viewOf(plain, {
      caption_highlights: [{ text: "Planet", color: "#00ff00" }],
      word_text: [{ phrase: 0, word: 2, text: "planet!" }],
      word_colors: [
        { phrase: 0, word: 2, color: null },
        { phrase: 0, word: 0, color: null },
        { phrase: 0, word: 1, color: "#123456" },
      ],
    });
    expect(view.captions.phrases[0].words.map((word) => [word.text, word.color])).toEqual([
      ["Hello", null],
      ["brave", "#123456"],
      ["planet!", "#00ff00"],
    ]);
    expect(view.captions.phrases[1]).toBe(plain.captions.phrases[1]);
  });

  it("rebuilds overlays, keeping an address only where the same file stays at the same place", () => {
    const document = makeDocument({ overlays: [overlay(0), overlay(1)] });
    const swapped = viewOf(document, {
      overlays: [overlayWire(document.overlays[1]), overlayWire(document.overlays[0])],
    }).overlays;
    expect(swapped.map((item) => [item.id, item.url])).toEqual([
      ["overlay-0", null],
      ["overlay-1", null],
    ]);
    const kept = viewOf(document, { overlays: [overlayWire(document.overlays[0])] }).overlays;
    expect(kept).toEqual([document.overlays[0]]);
    const text = viewOf(plain, { overlays: [{ ...overlayWire(overlay(0, { kind: "text", path: null, text: "Hi" })) }] })
      .overlays[0];
    expect(text).toMatchObject({
      path: null,
      url: null,
      motion: { enter: "none", exit: "none", ms: 400 },
      crop: { x: 0.5, y: 0.5, zoom: 1 },
      framing: null,
      keepAudio: false,
    });
  });

  it.each([
    [
      "the same file without fades keeps its fades",
      withSound,
      { path: music.path, gain_db: -6, duck: false },
      { fadeInMs: 500, fadeOutMs: 1_000, url: music.url, durationMs: 90_000, beatsMs: [100, 600] },
    ],
    [
      "no music before gives fades of 0",
      plain,
      { path: music.path, gain_db: -6, duck: false },
      { fadeInMs: 0, fadeOutMs: 0, url: null, durationMs: null, beatsMs: [] },
    ],
    [
      "a file laid over takes that layer's beats",
      withSound,
      { path: soundLayer(0).path, gain_db: -6, duck: false, fade_in_ms: 10 },
      { fadeInMs: 10, fadeOutMs: 0, url: null, beatsMs: [5, 10] },
    ],
  ])("shows music: %s", (_, document, wire, members) => {
    expect(viewOf(document, { music: wire }).audio.music).toMatchObject({
      path: wire.path,
      gainDb: -6,
      ducking: false,
      ...members,
    });
  });

  it("rebuilds sound layers, the mix, the clean-up and the cover", () => {
    const view = viewOf(withSound, {
      audio_layers: [
        layerWire(soundLayer(0)),
        { ...layerWire(soundLayer(1)), path: music.path, envelope: [{ at_ms: 5, gain_db: -2 }] },
      ],
      mix: mixWire({ ...plain.audio.mix, effects: { gainDb: -3, muted: true } }),
      speech_cleanup: { denoise: true, enhance: false, compress: false, normalize: true },
      cover_ms: 2_000,
      remove_music: true,
    });
    expect(view.audio.layers[0]).toEqual(withSound.audio.layers[0]);
    expect(view.audio.layers[1]).toMatchObject({
      id: "layer-1",
      url: null,
      envelope: [{ atMs: 5, gainDb: -2 }],
      beatsMs: [100, 600],
    });
    expect(view.audio.music).toBeNull();
    expect(view.audio.mix.effects).toEqual({ gainDb: -3, muted: true });
    expect(view.audio.cleanup.normalize).toBe(true);
    expect(view.cover).toEqual({ atMs: 2_000 });
  });

  it("rebuilds markers with their ids and defaults", () => {
    const view = viewOf(plain, {
      markers: [
        { at_ms: 10, duration_ms: 0, name: "a", description: "", category: "todo" },
        markerWire(marker(1, { resolved: true, notes: [{ atMs: 1, author: "me", text: "x" }] })),
      ],
    });
    expect(view.markers).toEqual([
      { id: "marker-0", atMs: 10, durationMs: 0, name: "a", description: "", category: "todo", notes: [], resolved: false },
      marker(1, { resolved: true, notes: [{ atMs: 1, author: "me", text: "x" }] }),
    ]);
  });

  it("shows a renamed path as the entry its index had, and a new path as a placeholder being prepared", () => {
    const other = mediaEntry("/media/other.mp4", 1);
    const document = makeDocument({ media: [broll, other] });
    const view = viewOf(document, { media: [broll.path, "/media/renamed.mp4", "C:\\clips\\new clip.mp4"] });
    expect(view.media[0]).toBe(broll);
    expect(view.media[1]).toEqual({ ...other, path: "/media/renamed.mp4" });
    // A change built from this view before the next read keeps the renamed file.
    expect(mediaPaths(view)).toEqual([broll.path, "/media/renamed.mp4", "C:\\clips\\new clip.mp4"]);
    expect(view.media[2]).toMatchObject({
      id: "media-2",
      kind: "video",
      name: "new clip.mp4",
      state: "preparing",
      path: "C:\\clips\\new clip.mp4",
      url: null,
      hasAudio: true,
      peaks: [],
      beatsMs: [],
    });
  });
});

describe("an edit laid over the document and undone", () => {
  const highlighted = makeDocument({
    captions: { ...plain.captions, highlights: [{ text: "world", color: "#ff0000" }] },
  });
  const pieces = makeDocument({
    media: [broll],
    sequence: [
      sequenceEntry("clip-0", { start: 10_000, end: 20_000 }),
      sequenceEntry("clip-1", { start: 0, end: 4_000 }, { media: 0, timelineStartMs: 10_000, timelineEndMs: 14_000 }),
      sequenceEntry("clip-2", { start: 20_000, end: 40_000 }, { timelineStartMs: 14_000, timelineEndMs: 34_000 }),
    ],
    edit: { segments: [], removals: [] },
  });
  const musical = makeDocument({ audio: { ...plain.audio, music } });
  const wordsOf = (document: ClipDocument) =>
    document.captions.phrases.flatMap((phrase) =>
      phrase.words.map((word) => [word.text, word.color, word.hidden, word.shift, word.range]),
    );
  const span = (document: ClipDocument) => [document.source.spanStartMs, document.source.spanEndMs];

  type Row = [string, EditCommand, ClipDocument, (document: ClipDocument) => unknown, { again?: "compiles"; back?: "differs" }?];
  const rows: Row[] = [
    ["trim", { kind: "trim", startMs: 12_000, endMs: 30_000 }, plain, span],
    [
      "cut",
      { kind: "cut", ranges: [{ start: 12_000, end: 13_000 }] },
      plain,
      (document) => [viewCuts(document), document.edit.segments],
    ],
    [
      "cut on pieces",
      { kind: "cut", ranges: [{ start: 12_000, end: 13_000 }] },
      pieces,
      (document) => sequenceWire(viewSequence(document), [broll.path]),
    ],
    [
      "restore on pieces",
      { kind: "restoreCuts" },
      {
        ...pieces,
        sequence: pieces.sequence.slice(1),
        edit: { segments: [], removals: [{ range: { start: 10_000, end: 20_000 }, reason: "by_hand" }] },
      },
      (document) => sequenceWire(viewSequence(document), [broll.path]),
    ],
    [
      "sequence",
      { kind: "sequence", clips: [...pieces.sequence].reverse(), describing: "moving" },
      pieces,
      (document) => sequenceWire(document.sequence, [broll.path]),
    ],
    [
      "media",
      { kind: "media", paths: [broll.path, "/media/new.mp4"], clips: null },
      pieces,
      (document) => document.media.map((entry) => entry.path),
    ],
    ["layout", { kind: "layout", layout: "grid" }, plain, (document) => document.frame.layout],
    [
      "layout while following",
      { kind: "layout", layout: "grid" },
      makeDocument({ follow: { ...follow, automatic: "active_speaker" } }),
      (document) => [document.frame.layout, document.follow && followWire(document.follow)],
    ],
    [
      "layout over framing by hand",
      { kind: "layout", layout: "grid" },
      framedByHand,
      (document) => [document.frame.layout, document.frame.manual && manualFramingWire(document.frame.manual)],
    ],
    ["shape", { kind: "aspectRatio", aspectRatio: "1:1" }, plain, (document) => document.frame.aspectRatio],
    ["caption style", { kind: "captionStyle", style: "clean" }, plain, (document) => document.captions.style],
    [
      "placement",
      { kind: "captionPlacement", placement: 0.3 },
      makeDocument({ captions: { ...plain.captions, placement: 0.5 } }),
      (document) => document.captions.placement,
    ],
    // Undone, a clip that had no placement shows the default one.
    [
      "placement where there was none",
      { kind: "captionPlacement", placement: 0.3 },
      plain,
      (document) => document.captions.placement,
      { back: "differs" },
    ],
    ["captions shown", { kind: "captionsEnabled", enabled: false }, plain, (document) => document.captions.enabled],
    ["word colour", { kind: "colourWord", phrase: 0, word: 1, color: "#00ff00" }, plain, wordsOf],
    // A word given its highlight's colour has no colour of its own, so the same edit compiles again,
    // and undone it shows the highlight's colour.
    [
      "word coloured as its highlight",
      { kind: "colourWord", phrase: 0, word: 2, color: "#ff0000" },
      highlighted,
      wordsOf,
      { again: "compiles", back: "differs" },
    ],
    ["word text", { kind: "correctWord", phrase: 1, word: 0, text: "again," }, plain, wordsOf],
    [
      "overlays",
      { kind: "overlays", overlays: [overlay(0), overlay(1, { kind: "text", path: null, text: "Hi" })], describing: "adding" },
      makeDocument({ overlays: [overlay(3)] }),
      (document) => document.overlays.map(overlayWire),
    ],
    [
      "framing by hand",
      { kind: "framing", framing: manual, describing: "framing by hand" },
      plain,
      (document) => document.frame.manual && manualFramingWire(document.frame.manual),
    ],
    [
      "follow",
      { kind: "follow", following: follow, fitTo: { start: 11_000, end: 19_000 }, describing: "following" },
      framedByHand,
      (document) => [
        document.follow && followWire(document.follow),
        document.frame.manual && manualFramingWire(document.frame.manual),
        span(document),
      ],
    ],
    ["cover", { kind: "cover", atMs: 3_000 }, plain, (document) => document.cover],
    [
      "music",
      { kind: "music", path: "/media/other.mp3", gainDb: -6, duck: false, fadeInMs: 0, fadeOutMs: 0 },
      musical,
      (document) => document.audio.music && musicWire(document.audio.music),
    ],
    // Undone, removed music comes back without its fades.
    [
      "music removed",
      { kind: "removeMusic" },
      musical,
      (document) => document.audio.music && musicWire(document.audio.music),
      { back: "differs" },
    ],
    [
      "sound layers",
      { kind: "audioLayers", layers: [soundLayer(0, { envelope: [{ atMs: 5, gainDb: -2 }] })], describing: "adding" },
      plain,
      (document) => document.audio.layers.map(layerWire),
    ],
    [
      "mix",
      { kind: "audioMix", mix: { ...plain.audio.mix, speech: { gainDb: 3, muted: false } } },
      plain,
      (document) => mixWire(document.audio.mix),
    ],
    [
      "clean-up",
      { kind: "speechCleanup", cleanup: { ...plain.audio.cleanup, enhance: true } },
      plain,
      (document) => document.audio.cleanup,
    ],
    [
      "video below",
      { kind: "filler", filler: { path: "/media/below.mp4", fromMs: 500 } },
      plain,
      (document) => document.frame.filler && fillerWire(document.frame.filler),
    ],
    [
      "markers",
      { kind: "markers", markers: [marker(0, { notes: [{ atMs: 3, author: "a", text: "b" }] })], describing: "adding" },
      plain,
      (document) => document.markers.map(markerWire),
    ],
    ["hidden words", { kind: "hideWords", words: words.slice(0, 2), hidden: true }, plain, wordsOf],
    ["word timing", { kind: "wordTiming", word: words[1], startShiftMs: 50, endShiftMs: -50 }, plain, wordsOf],
    [
      "caption break",
      { kind: "captionBoundary", word: words[1], to: "split" },
      plain,
      (document) => document.captions.boundaries,
    ],
    [
      "highlights",
      { kind: "captionHighlights", highlights: [{ text: "brave ", color: "#0000ff" }] },
      plain,
      (document) => document.captions.highlights,
    ],
    [
      "caption look",
      { kind: "captionLook", look: { ...lookFromWire({}), outlineColor: "none", scale: 1.5 } },
      plain,
      (document) => lookToWire(document.captions.look),
    ],
    [
      "wording",
      { kind: "wording", title: null, description: "About", hashtags: [] },
      plain,
      (document) => [document.clip.title, document.clip.description, document.clip.hashtags],
    ],
  ];

  it.each(rows)("%s", (_, command, document, wireOf, exceptions = {}) => {
    const compiled = compileChange(command, document);
    expect(compiled).not.toBeNull();
    const { forward, backward } = compiled as { forward: WireChange; backward: WireChange };
    const view = viewOf(document, forward);
    if (exceptions.again) expect(compileChange(command, view)).not.toBeNull();
    else expect(compileChange(command, view)).toBeNull();
    const undone = wireOf(viewOf(view, backward));
    if (exceptions.back) expect(undone).not.toEqual(wireOf(document));
    else expect(undone).toEqual(wireOf(document));
  });
});
