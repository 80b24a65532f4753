import { describe, expect, it } from "vitest";
import {
  changeDerivesView,
  changeNeedsRender,
  compileChange,
  describeChange,
  followWire,
  manualFramingWire,
  markerWire,
  mergeChanges,
  overlayWire,
  layerWire,
  piecesAfterCuts,
  sequenceClipWire,
  uncutParts,
  type EditCommand,
  type WireChange,
} from "./change";
import type { ClipDocument } from "./document";
import type { Music } from "./document-layers";
import type { FollowSection, ManualFraming } from "./document-frame";
import { makeDocument, marker, mediaEntry, overlay, phrasesOf, sequenceEntry, soundLayer, SPAN } from "./document-fixture";
import { lookFromWire } from "./look-wire";

const plain = makeDocument();
const words = plain.captions.phrases.flatMap((phrase) => phrase.words);
const recording = { media: null, audio: { kind: "linked" }, transition: null, framing: { kind: "auto" } };

const withCuts = (...cuts: [number, number][]): ClipDocument => {
  const removals = cuts.map(([start, end]) => ({ range: { start, end }, reason: "by_hand" }));
  let at = 0;
  const segments = uncutParts(
    SPAN,
    removals.map((removal) => removal.range),
  ).map((source) => {
    const output = { start: at, end: at + source.end - source.start };
    at = output.end;
    return { source, output };
  });
  return makeDocument({ edit: { segments, removals } });
};
const music: Music = {
  path: "/media/song.mp3",
  url: "asset://localhost/media/song.mp3",
  gainDb: -18,
  ducking: true,
  fadeInMs: 500,
  fadeOutMs: 1_000,
  beatsMs: [],
  durationMs: 90_000,
};
const manual: ManualFraming = {
  zoom: 1.5,
  keyframes: [{ sourceMs: 12_000, x: 0.4, y: 0.5, punch: 1 }],
  automatic: "split_screen",
};
const follow: FollowSection = {
  targets: [
    {
      id: "t1",
      label: " Host ",
      kind: "person",
      anchors: [
        { sourceMs: 15_000, area: { x: 0.1234567, y: 0.2, width: 0.3, height: 0.4 }, corrected: true },
        { sourceMs: 11_000, area: { x: 0.1, y: 0.2, width: 0.3, height: 0.4 }, corrected: false },
      ],
      track: "track-1",
    },
  ],
  range: { start: 10_000.4, end: 20_000 },
  style: "tight",
  padding: 0,
  group: "together",
  priority: null,
  showMarker: false,
  automatic: "blurred_background",
  review: [],
  apart: [],
};
const following = makeDocument({ follow });
const framedByHand = makeDocument({ frame: { ...plain.frame, manual } });
const withMusic = makeDocument({ audio: { ...plain.audio, music } });
const filler = { path: "/media/below.mp4", fromMs: 1_000, name: "below.mp4", url: null, proxyUrl: null, durationMs: null };
const withFiller = makeDocument({ frame: { ...plain.frame, filler } });
const highlighted = makeDocument({
  captions: {
    ...plain.captions,
    highlights: [{ text: "World!", color: "#FF0000" }],
    phrases: plain.captions.phrases.map((phrase) => ({
      ...phrase,
      words: phrase.words.map((word) => (word.text === "world" ? { ...word, color: "#ff0000" } : word)),
    })),
  },
});
const shifted = makeDocument({
  captions: {
    ...plain.captions,
    phrases: phrasesOf([["Hello", "brave", "world"]]).map((phrase) => ({
      ...phrase,
      words: phrase.words.map((word, i) => (i === 1 ? { ...word, shift: { startMs: 40, endMs: -20 }, hidden: true } : word)),
    })),
    boundaries: [{ sourceStartMs: words[1].sourceRange.start, kind: "split" }],
  },
});

describe("compileChange gives nothing for an edit that changes nothing", () => {
  const cases: [string, EditCommand, ClipDocument?][] = [
    ["a trim to the present span", { kind: "trim", startMs: SPAN.start, endMs: SPAN.end }],
    ["a trim that rounds to the present span", { kind: "trim", startMs: SPAN.start + 0.4, endMs: SPAN.end - 0.3 }],
    ["the same single recording clip", { kind: "sequence", clips: [sequenceEntry("clip-0", SPAN)], describing: "moving" }],
    ["the same media and no clips", { kind: "media", paths: [], clips: null }],
    ["no cuts on a clip without cuts", { kind: "cut", ranges: [] }],
    [
      "cuts that round to the present ones",
      { kind: "cut", ranges: [{ start: 12_000.2, end: 12_999.6 }] },
      withCuts([12_000, 13_000]),
    ],
    ["a cut of the whole span", { kind: "cut", ranges: [{ start: SPAN.start, end: SPAN.end }] }],
    ["a restore without cuts", { kind: "restoreCuts" }],
    ["the present layout", { kind: "layout", layout: "active_speaker" }],
    ["the present shape", { kind: "aspectRatio", aspectRatio: "9:16" }],
    [
      "a caption style when the clip has none",
      { kind: "captionStyle", style: "clean" },
      makeDocument({ captions: { ...plain.captions, style: null } }),
    ],
    ["the present caption style", { kind: "captionStyle", style: "bold" }],
    [
      "the present placement",
      { kind: "captionPlacement", placement: 0.5 },
      makeDocument({ captions: { ...plain.captions, placement: 0.5 } }),
    ],
    ["captions already shown", { kind: "captionsEnabled", enabled: true }],
    ["a colour for a word that is not there", { kind: "colourWord", phrase: 4, word: 0, color: "#00ff00" }],
    ["no colour for a word without one", { kind: "colourWord", phrase: 0, word: 0, color: null }],
    ["no own colour for a word coloured as its highlight", { kind: "colourWord", phrase: 0, word: 2, color: null }, highlighted],
    ["the text a word has", { kind: "correctWord", phrase: 1, word: 1, text: "friends" }],
    ["a text for a word that is not there", { kind: "correctWord", phrase: 0, word: 7, text: "x" }],
    [
      "the same overlays",
      { kind: "overlays", overlays: [overlay(0)], describing: "moving" },
      makeDocument({ overlays: [overlay(0)] }),
    ],
    ["no framing by hand when there is none", { kind: "framing", framing: null, describing: "handing back" }],
    [
      "framing by hand equal once sent",
      { kind: "framing", framing: { ...manual, zoom: 1.501 }, describing: "zooming" },
      framedByHand,
    ],
    ["no follow when nothing is followed", { kind: "follow", following: null, describing: "stopping" }],
    [
      "the same follow, fitted to the present span",
      { kind: "follow", following: follow, fitTo: { ...SPAN }, describing: "following" },
      following,
    ],
    ["the present cover", { kind: "cover", atMs: 1_000.2 }],
    ["a cover at 0 on a clip without one", { kind: "cover", atMs: 0 }, makeDocument({ cover: null })],
    [
      "the same music",
      { kind: "music", path: music.path, gainDb: -18, duck: true, fadeInMs: 500.3, fadeOutMs: 1_000 },
      withMusic,
    ],
    ["removing music that is not there", { kind: "removeMusic" }],
    ["the same sound layers", { kind: "audioLayers", layers: [], describing: "x" }],
    ["the same mix", { kind: "audioMix", mix: plain.audio.mix }],
    ["the same clean-up", { kind: "speechCleanup", cleanup: { ...plain.audio.cleanup } }],
    ["no video below when there is none", { kind: "filler", filler: null }],
    [
      "the video below at a start that rounds the same",
      { kind: "filler", filler: { path: filler.path, fromMs: 1_000.4 } },
      withFiller,
    ],
    ["the same markers", { kind: "markers", markers: [], describing: "x" }],
    ["showing words already shown", { kind: "hideWords", words: words.slice(0, 2), hidden: false }],
    ["a word timing that rounds to no shift", { kind: "wordTiming", word: words[0], startShiftMs: 0.4, endShiftMs: -0.2 }],
    ["the present shifts", { kind: "wordTiming", word: words[1], startShiftMs: 40, endShiftMs: -20 }, shifted],
    ["an automatic break where there is none", { kind: "captionBoundary", word: words[0], to: "auto" }],
    ["the break the word has", { kind: "captionBoundary", word: words[1], to: "split" }, shifted],
    [
      "highlights equal once trimmed",
      { kind: "captionHighlights", highlights: [{ text: " World! ", color: "#FF0000" }] },
      highlighted,
    ],
    ["an empty look over an empty look", { kind: "captionLook", look: lookFromWire({}) }],
    ["hashtags that join to the same text", { kind: "wording", title: "A title", description: null, hashtags: ["one two"] }],
    [
      "a batch of edits that change nothing",
      { kind: "batch", commands: [{ kind: "restoreCuts" }, { kind: "cover", atMs: 1_000 }], describing: "x" },
    ],
  ];
  it.each(cases)("%s", (_, command, view = plain) => {
    expect(compileChange(command, view)).toBeNull();
  });
});

describe("compileChange names the edit and gives its forward and backward changes", () => {
  const pieces = [
    sequenceEntry("clip-0", { start: 20_000, end: 40_000 }),
    sequenceEntry("clip-1", { start: 10_000, end: 20_000 }),
  ];
  const newFollow = { ...follow, targets: [{ ...follow.targets[0], track: "track-2" }] };
  const cases: [string, EditCommand, ClipDocument, string, WireChange, WireChange][] = [
    [
      "trim, whole milliseconds",
      { kind: "trim", startMs: 12_000.6, endMs: 30_000 },
      plain,
      "trimming",
      { start_ms: 12_001, end_ms: 30_000 },
      { start_ms: 10_000, end_ms: 40_000 },
    ],
    [
      "sequence",
      { kind: "sequence", clips: pieces, describing: "moving a clip" },
      plain,
      "moving a clip",
      {
        sequence: [
          { ...recording, source_start_ms: 20_000, source_end_ms: 40_000 },
          { ...recording, source_start_ms: 10_000, source_end_ms: 20_000 },
        ],
      } as WireChange,
      { sequence: [{ ...recording, source_start_ms: 10_000, source_end_ms: 40_000 }] } as WireChange,
    ],
    [
      "media without clips",
      { kind: "media", paths: ["/media/a.mp4"], clips: null },
      plain,
      "adding a file",
      { media: ["/media/a.mp4"] },
      { media: [] },
    ],
    [
      "media with clips, the new file by its index",
      {
        kind: "media",
        paths: ["/media/a.mp4"],
        clips: [sequenceEntry("b", { start: 0, end: 3_000 }, { media: "/media/a.mp4" }), sequenceEntry("clip-0", SPAN)],
      },
      plain,
      "adding a file",
      {
        media: ["/media/a.mp4"],
        sequence: [
          { ...recording, media: 0, source_start_ms: 0, source_end_ms: 3_000 },
          { ...recording, source_start_ms: 10_000, source_end_ms: 40_000 },
        ],
      } as WireChange,
      { media: [], sequence: [{ ...recording, source_start_ms: 10_000, source_end_ms: 40_000 }] } as WireChange,
    ],
    [
      "the first cut",
      { kind: "cut", ranges: [{ start: 12_000.4, end: 13_000.5 }] },
      plain,
      "cutting",
      { cuts: [{ start_ms: 12_000, end_ms: 13_001 }] },
      { restore_cuts: true },
    ],
    [
      "a cut beside others",
      {
        kind: "cut",
        ranges: [
          { start: 12_000, end: 13_000 },
          { start: 20_000, end: 21_000 },
        ],
      },
      withCuts([12_000, 13_000]),
      "cutting",
      {
        cuts: [
          { start_ms: 12_000, end_ms: 13_000 },
          { start_ms: 20_000, end_ms: 21_000 },
        ],
      },
      { cuts: [{ start_ms: 12_000, end_ms: 13_000 }] },
    ],
    [
      "restoring",
      { kind: "restoreCuts" },
      withCuts([12_000, 13_000]),
      "restoring",
      { restore_cuts: true },
      { cuts: [{ start_ms: 12_000, end_ms: 13_000 }] },
    ],
    [
      "a layout",
      { kind: "layout", layout: "split_screen" },
      plain,
      "reframing",
      { layout: "split_screen" },
      { layout: "active_speaker" },
    ],
    [
      "a layout while following",
      { kind: "layout", layout: "active_speaker" },
      following,
      "reframing",
      { layout: "active_speaker" },
      { layout: "blurred_background", follow: followWire(follow) },
    ],
    [
      "a layout over framing by hand",
      { kind: "layout", layout: "active_speaker" },
      framedByHand,
      "reframing",
      { layout: "active_speaker" },
      { layout: "split_screen", framing: manualFramingWire(manual) },
    ],
    [
      "a shape",
      { kind: "aspectRatio", aspectRatio: "1:1" },
      plain,
      "reshaping",
      { aspect_ratio: "1:1" },
      { aspect_ratio: "9:16" },
    ],
    [
      "a caption style",
      { kind: "captionStyle", style: "clean" },
      plain,
      "restyling",
      { caption_style: "clean" },
      { caption_style: "bold" },
    ],
    [
      "a placement",
      { kind: "captionPlacement", placement: 0.3 },
      plain,
      "moving the captions",
      { caption_placement: 0.3 },
      { caption_placement: 0.72 },
    ],
    [
      "captions hidden",
      { kind: "captionsEnabled", enabled: false },
      plain,
      "changing the captions",
      { captions_enabled: false },
      { captions_enabled: true },
    ],
    [
      "a word colour",
      { kind: "colourWord", phrase: 1, word: 0, color: "#00ff00" },
      plain,
      "colouring a word",
      { word_colors: [{ phrase: 1, word: 0, color: "#00ff00" }] },
      { word_colors: [{ phrase: 1, word: 0, color: null }] },
    ],
    [
      "a word given its highlight's colour",
      { kind: "colourWord", phrase: 0, word: 2, color: "#ff0000" },
      highlighted,
      "colouring a word",
      { word_colors: [{ phrase: 0, word: 2, color: "#ff0000" }] },
      { word_colors: [{ phrase: 0, word: 2, color: null }] },
    ],
    [
      "a word corrected",
      { kind: "correctWord", phrase: 0, word: 1, text: "brave," },
      plain,
      "correcting a word",
      { word_text: [{ phrase: 0, word: 1, text: "brave," }] },
      { word_text: [{ phrase: 0, word: 1, text: "brave" }] },
    ],
    [
      "an overlay added",
      { kind: "overlays", overlays: [overlay(0)], describing: "adding a picture" },
      plain,
      "adding a picture",
      { overlays: [overlayWire(overlay(0))] },
      { overlays: [] },
    ],
    [
      "framing by hand begun",
      { kind: "framing", framing: manual, describing: "framing by hand" },
      plain,
      "framing by hand",
      { framing: manualFramingWire(manual) },
      { restore_framing: true },
    ],
    [
      "framing by hand handed back",
      { kind: "framing", framing: null, describing: "handing the framing back" },
      framedByHand,
      "handing the framing back",
      { restore_framing: true },
      { framing: manualFramingWire(manual) },
    ],
    [
      "framing by hand over a follow",
      { kind: "framing", framing: manual, describing: "framing by hand" },
      following,
      "framing by hand",
      { framing: manualFramingWire(manual) },
      { follow: followWire(follow) },
    ],
    [
      "a follow fitted to a new span",
      { kind: "follow", following: follow, fitTo: { start: 11_000.2, end: 19_000 }, describing: "following a subject" },
      plain,
      "following a subject",
      { follow: followWire(follow), start_ms: 11_000, end_ms: 19_000 },
      { remove_follow: true, start_ms: 10_000, end_ms: 40_000 },
    ],
    [
      "a follow over framing by hand",
      { kind: "follow", following: follow, describing: "following a subject" },
      framedByHand,
      "following a subject",
      { follow: followWire(follow) },
      { framing: manualFramingWire(manual) },
    ],
    [
      "a follow changed",
      { kind: "follow", following: newFollow, fitTo: null, describing: "correcting what is followed" },
      following,
      "correcting what is followed",
      { follow: followWire(newFollow) },
      { follow: followWire(follow) },
    ],
    [
      "a follow ended",
      { kind: "follow", following: null, describing: "stopping" },
      following,
      "stopping",
      { remove_follow: true },
      { follow: followWire(follow) },
    ],
    ["a cover", { kind: "cover", atMs: 2_500.4 }, plain, "choosing a still", { cover_ms: 2_500 }, { cover_ms: 1_000 }],
    [
      "music added",
      { kind: "music", path: music.path, gainDb: -12, duck: false, fadeInMs: 0, fadeOutMs: 250.5 },
      plain,
      "adding music",
      { music: { path: music.path, gain_db: -12, duck: false, fade_in_ms: 0, fade_out_ms: 251 } },
      { remove_music: true },
    ],
    [
      "music changed",
      { kind: "music", path: music.path, gainDb: -12, duck: true, fadeInMs: 500, fadeOutMs: 1_000 },
      withMusic,
      "changing the music",
      { music: { path: music.path, gain_db: -12, duck: true, fade_in_ms: 500, fade_out_ms: 1_000 } },
      { music: { path: music.path, gain_db: -18, duck: true, fade_in_ms: 500, fade_out_ms: 1_000 } },
    ],
    [
      "music removed, put back without fades",
      { kind: "removeMusic" },
      withMusic,
      "removing the music",
      { remove_music: true },
      { music: { path: music.path, gain_db: -18, duck: true } },
    ],
    [
      "a sound layer added",
      { kind: "audioLayers", layers: [soundLayer(0)], describing: "adding a voiceover" },
      plain,
      "adding a voiceover",
      { audio_layers: [layerWire(soundLayer(0))] },
      { audio_layers: [] },
    ],
    [
      "the mix",
      { kind: "audioMix", mix: { ...plain.audio.mix, music: { gainDb: -6, muted: true } } },
      plain,
      "changing the mix",
      {
        mix: {
          speech: { gain_db: 0, muted: false },
          voiceover: { gain_db: 0, muted: false },
          music: { gain_db: -6, muted: true },
          effects: { gain_db: 0, muted: false },
        },
      },
      {
        mix: {
          speech: { gain_db: 0, muted: false },
          voiceover: { gain_db: 0, muted: false },
          music: { gain_db: 0, muted: false },
          effects: { gain_db: 0, muted: false },
        },
      },
    ],
    [
      "the clean-up",
      { kind: "speechCleanup", cleanup: { ...plain.audio.cleanup, denoise: true } },
      plain,
      "cleaning up the speech",
      { speech_cleanup: { ...plain.audio.cleanup, denoise: true } },
      { speech_cleanup: plain.audio.cleanup },
    ],
    [
      "a video put below",
      { kind: "filler", filler: { path: filler.path, fromMs: -20 } },
      plain,
      "putting a video below",
      { filler: { path: filler.path, from_ms: 0 } },
      { remove_filler: true },
    ],
    [
      "the video below moved",
      { kind: "filler", filler: { path: filler.path, fromMs: 2_000 } },
      withFiller,
      "moving where the video below starts",
      { filler: { path: filler.path, from_ms: 2_000 } },
      { filler: { path: filler.path, from_ms: 1_000 } },
    ],
    [
      "the video below changed",
      { kind: "filler", filler: { path: "/media/other.mp4", fromMs: 0 } },
      withFiller,
      "changing the video below",
      { filler: { path: "/media/other.mp4", from_ms: 0 } },
      { filler: { path: filler.path, from_ms: 1_000 } },
    ],
    [
      "the video below taken away",
      { kind: "filler", filler: null },
      withFiller,
      "taking the video below away",
      { remove_filler: true },
      { filler: { path: filler.path, from_ms: 1_000 } },
    ],
    [
      "a marker added",
      { kind: "markers", markers: [marker(0)], describing: "adding a marker" },
      plain,
      "adding a marker",
      { markers: [markerWire(marker(0))] },
      { markers: [] },
    ],
    [
      "words hidden, each changing word once",
      { kind: "hideWords", words: [words[0], words[1], words[0]], hidden: true },
      shifted,
      "taking words out of the captions",
      { word_hidden: [{ source_start_ms: 10_000, hidden: true }] },
      { word_hidden: [{ source_start_ms: 10_000, hidden: false }] },
    ],
    [
      "words shown again",
      { kind: "hideWords", words: [words[1]], hidden: false },
      shifted,
      "putting words back in the captions",
      { word_hidden: [{ source_start_ms: 10_400, hidden: false }] },
      { word_hidden: [{ source_start_ms: 10_400, hidden: true }] },
    ],
    [
      "a word retimed",
      { kind: "wordTiming", word: words[0], startShiftMs: 20.6, endShiftMs: 0 },
      plain,
      "retiming a word",
      { word_timing: [{ source_start_ms: 10_000, start_shift_ms: 21, end_shift_ms: 0 }] },
      { word_timing: [{ source_start_ms: 10_000, start_shift_ms: 0, end_shift_ms: 0 }] },
    ],
    [
      "a word's timing reset",
      { kind: "wordTiming", word: words[1], startShiftMs: 0, endShiftMs: 0 },
      shifted,
      "resetting a word’s timing",
      { word_timing: [{ source_start_ms: 10_400, start_shift_ms: 0, end_shift_ms: 0 }] },
      { word_timing: [{ source_start_ms: 10_400, start_shift_ms: 40, end_shift_ms: -20 }] },
    ],
    [
      "a caption split",
      { kind: "captionBoundary", word: words[4], to: "split" },
      plain,
      "splitting a caption",
      { caption_boundaries: [{ source_start_ms: 11_600, kind: "split" }] },
      { caption_boundaries: [{ source_start_ms: 11_600, kind: "auto" }] },
    ],
    [
      "captions joined",
      { kind: "captionBoundary", word: words[3], to: "join" },
      plain,
      "joining captions",
      { caption_boundaries: [{ source_start_ms: 11_200, kind: "join" }] },
      { caption_boundaries: [{ source_start_ms: 11_200, kind: "auto" }] },
    ],
    [
      "a break reset",
      { kind: "captionBoundary", word: words[1], to: "auto" },
      shifted,
      "resetting a caption break",
      { caption_boundaries: [{ source_start_ms: 10_400, kind: "auto" }] },
      { caption_boundaries: [{ source_start_ms: 10_400, kind: "split" }] },
    ],
    [
      "highlights, trimmed",
      { kind: "captionHighlights", highlights: [{ text: " wow ", color: "#00ff00" }] },
      plain,
      "changing the highlighted words",
      { caption_highlights: [{ text: "wow", color: "#00ff00" }] },
      { caption_highlights: [] },
    ],
    [
      "a look",
      { kind: "captionLook", look: { ...lookFromWire({}), scale: 1.2 } },
      plain,
      "restyling the captions",
      { caption_look: { scale: 1.2 } },
      { caption_look: {} },
    ],
    [
      "the wording",
      { kind: "wording", title: "New", description: "About", hashtags: ["one"] },
      plain,
      "renaming",
      { title: "New", description: "About", hashtags: ["one"] },
      { title: "A title", description: null, hashtags: ["one", "two"] },
    ],
    [
      "a batch of a layout and a video below",
      {
        kind: "batch",
        commands: [
          { kind: "layout", layout: "split_screen" },
          { kind: "filler", filler: { path: filler.path, fromMs: 0 } },
        ],
        describing: "putting a video below",
      },
      plain,
      "putting a video below",
      { layout: "split_screen", filler: { path: filler.path, from_ms: 0 } },
      { layout: "active_speaker", remove_filler: true },
    ],
  ];
  it.each(cases)("%s", (_, command, view, describing, forward, backward) => {
    expect(compileChange(command, view)).toEqual({ describing, forward, backward });
  });

  it("reads only the view", () => {
    const view = structuredClone(following);
    compileChange(
      {
        kind: "batch",
        commands: [
          { kind: "layout", layout: "grid" },
          { kind: "cut", ranges: [{ start: 11_000, end: 12_000 }] },
        ],
        describing: "x",
      },
      view,
    );
    expect(view).toEqual(following);
  });
});

describe("cutting and restoring a clip built from pieces", () => {
  const broll = sequenceEntry("clip-1", { start: 0, end: 4_000 }, { media: 0 });
  const pieces = (...clips: ReturnType<typeof sequenceEntry>[]) =>
    makeDocument({ media: [mediaEntry("/media/broll.mp4")], sequence: clips, edit: { segments: [], removals: [] } });
  const fill = { kind: "fill" as const, x: 0.2, y: 0.5 };
  const crossfade = { kind: "crossfade", ms: 300 };
  const twoParts = pieces(
    sequenceEntry("clip-0", { start: 10_000, end: 20_000 }),
    broll,
    sequenceEntry("clip-2", { start: 20_000, end: 40_000 }, { transition: crossfade }),
  );
  const gapped = {
    ...pieces(
      sequenceEntry("clip-0", { start: 10_000, end: 15_000 }, { framing: fill }),
      broll,
      sequenceEntry("clip-2", { start: 25_000, end: 40_000 }),
    ),
    edit: { segments: [], removals: [{ range: { start: 15_000, end: 25_000 }, reason: "by_hand" }] },
  };
  const ids = (change: WireChange | undefined, view: ClipDocument) =>
    change?.sequence?.map(
      (clip) =>
        `${clip.media === null ? "rec" : clip.media} ${clip.source_start_ms}-${clip.source_end_ms}${clip.transition ? " crossing" : ""}`,
    ) ?? view.sequence.map((clip) => clip.id);

  const cases: [string, EditCommand, ClipDocument, string[] | null][] = [
    [
      "a cut inside a recording piece splits it",
      { kind: "cut", ranges: [{ start: 25_000, end: 26_000 }] },
      twoParts,
      ["rec 10000-20000", "0 0-4000", "rec 20000-25000 crossing", "rec 26000-40000"],
    ],
    [
      "a leftover of 39 ms is dropped",
      { kind: "cut", ranges: [{ start: 10_039, end: 12_000 }] },
      twoParts,
      ["rec 12000-20000", "0 0-4000", "rec 20000-40000 crossing"],
    ],
    [
      "a leftover of 40 ms stays",
      { kind: "cut", ranges: [{ start: 10_040, end: 12_000 }] },
      twoParts,
      ["rec 10000-10040", "rec 12000-20000", "0 0-4000", "rec 20000-40000 crossing"],
    ],
    [
      "what a narrower cut gives back comes back as a restored piece",
      {
        kind: "cut",
        ranges: [
          { start: 15_000, end: 16_000 },
          { start: 24_000, end: 25_000 },
        ],
      },
      gapped,
      ["rec 10000-15000", "rec 16000-24000", "0 0-4000", "rec 25000-40000"],
    ],
    [
      "a restore joins the gaps to the pieces beside them",
      { kind: "restoreCuts" },
      gapped,
      ["rec 10000-25000", "0 0-4000", "rec 25000-40000"],
    ],
    [
      "a cut of every recording piece keeps the b-roll",
      { kind: "cut", ranges: [{ start: 10_000, end: 40_000 }] },
      twoParts,
      ["0 0-4000"],
    ],
    [
      "a cut of a clip with only the recording left empty is refused",
      { kind: "cut", ranges: [{ start: 10_000, end: 40_000 }] },
      pieces(sequenceEntry("clip-0", SPAN, { speed: 2 })),
      null,
    ],
    ["a restore with nothing to put back", { kind: "restoreCuts" }, twoParts, null],
    [
      "segments that the cuts alone would not give make a plain clip pieces",
      { kind: "cut", ranges: [{ start: 30_000, end: 31_000 }] },
      makeDocument({
        edit: {
          segments: [
            { source: { start: 20_000, end: 40_000 }, output: { start: 0, end: 20_000 } },
            { source: { start: 10_000, end: 20_000 }, output: { start: 20_000, end: 30_000 } },
          ],
          removals: [],
        },
      }),
      ["rec 20000-30000", "rec 31000-40000", "rec 10000-20000"],
    ],
  ];
  it.each(cases)("%s", (_, command, view, expected) => {
    const compiled = compileChange(command, view);
    if (expected === null) return expect(compiled).toBeNull();
    expect(ids(compiled?.forward, view)).toEqual(expected);
    expect(compiled?.backward).toEqual({
      sequence: view.sequence.length
        ? view.sequence.map((clip) => sequenceClipWire(clip, ["/media/broll.mp4"]))
        : expect.any(Array),
    });
  });

  it("names split pieces after the piece, and gives a restored piece the framing before it", () => {
    const split = piecesAfterCuts(
      twoParts,
      [
        { start: 12_000, end: 13_000 },
        { start: 25_000, end: 26_000 },
        { start: 30_000, end: 31_000 },
      ],
      [],
    );
    expect(split?.map((clip) => [clip.id, clip.transition])).toEqual([
      ["clip-0", null],
      ["clip-0-2", null],
      ["clip-1", null],
      ["clip-2", crossfade],
      ["clip-2-2", null],
      ["clip-2-3", null],
    ]);
    const restored = piecesAfterCuts(
      gapped,
      [
        { start: 15_000, end: 16_000 },
        { start: 24_000, end: 25_000 },
      ],
      gapped.edit.removals.map((removal) => removal.range),
    );
    expect(restored?.[1]).toMatchObject({ id: "restored-16000", framing: fill, sourceStartMs: 16_000, sourceEndMs: 24_000 });
  });
});

describe("mergeChanges", () => {
  const follow1 = followWire(follow);
  const framing = manualFramingWire(manual);
  const cases: [string, WireChange, WireChange, WireChange][] = [
    ["a restore drops the cuts", { cuts: [{ start_ms: 1, end_ms: 2 }] }, { restore_cuts: true }, { restore_cuts: true }],
    ["cuts drop a restore", { restore_cuts: true }, { cuts: [] }, { cuts: [] }],
    ["a layout drops the framing by hand", { framing }, { layout: "grid" }, { layout: "grid" }],
    ["a layout with framing keeps it", { framing }, { layout: "grid", framing }, { layout: "grid", framing }],
    ["framing drops its restore", { restore_framing: true }, { framing }, { framing }],
    [
      "a restore of the framing drops it",
      { framing, layout: "grid" },
      { restore_framing: true },
      { layout: "grid", restore_framing: true },
    ],
    ["ending a follow drops it", { follow: follow1 }, { remove_follow: true }, { remove_follow: true }],
    [
      "a follow drops its end and the framing by hand",
      { remove_follow: true, framing, restore_framing: true },
      { follow: follow1 },
      { follow: follow1 },
    ],
    ["a layout drops the follow", { follow: follow1 }, { layout: "grid" }, { layout: "grid" }],
    ["framing by hand drops the follow", { follow: follow1 }, { framing }, { framing }],
    [
      "a video below drops its removal",
      { remove_filler: true },
      { filler: { path: "/a", from_ms: 0 } },
      { filler: { path: "/a", from_ms: 0 } },
    ],
    [
      "removing the video below drops it",
      { filler: { path: "/a", from_ms: 0 } },
      { remove_filler: true },
      { remove_filler: true },
    ],
    [
      "music drops its removal",
      { remove_music: true },
      { music: { path: "/m", gain_db: 0, duck: true } },
      { music: { path: "/m", gain_db: 0, duck: true } },
    ],
    [
      "removing music drops it",
      { music: { path: "/m", gain_db: 0, duck: true } },
      { remove_music: true },
      { remove_music: true },
    ],
    ["cuts drop a sequence", { sequence: [] }, { cuts: [] }, { cuts: [] }],
    ["a sequence drops cuts and their restore", { cuts: [], restore_cuts: true }, { sequence: [] }, { sequence: [] }],
    ["unrelated members are laid over", { title: "a", cover_ms: 1 }, { title: "b" }, { title: "b", cover_ms: 1 }],
    [
      "word colours join by word, later ones last",
      {
        word_colors: [
          { phrase: 0, word: 1, color: "red" },
          { phrase: 0, word: 3, color: "gold" },
        ],
      },
      {
        word_colors: [
          { phrase: 0, word: 1, color: "blue" },
          { phrase: 0, word: 2, color: "green" },
        ],
      },
      {
        word_colors: [
          { phrase: 0, word: 3, color: "gold" },
          { phrase: 0, word: 1, color: "blue" },
          { phrase: 0, word: 2, color: "green" },
        ],
      },
    ],
    [
      "word texts keep the earlier ones of other words",
      { word_text: [{ phrase: 1, word: 0, text: "a" }] },
      { title: "t" },
      { word_text: [{ phrase: 1, word: 0, text: "a" }], title: "t" },
    ],
    [
      "hidden words join by start",
      { word_hidden: [{ source_start_ms: 5, hidden: true }] },
      { word_hidden: [{ source_start_ms: 5, hidden: false }] },
      { word_hidden: [{ source_start_ms: 5, hidden: false }] },
    ],
    [
      "timings and breaks join by start",
      {
        word_timing: [{ source_start_ms: 5, start_shift_ms: 1, end_shift_ms: 0 }],
        caption_boundaries: [{ source_start_ms: 7, kind: "split" }],
      },
      { caption_boundaries: [{ source_start_ms: 9, kind: "join" }] },
      {
        word_timing: [{ source_start_ms: 5, start_shift_ms: 1, end_shift_ms: 0 }],
        caption_boundaries: [
          { source_start_ms: 7, kind: "split" },
          { source_start_ms: 9, kind: "join" },
        ],
      },
    ],
    ["an empty joined list is left out", { word_hidden: [] }, { title: "t" }, { title: "t" }],
  ];
  it.each(cases)("%s", (_, earlier, later, merged) => {
    expect(mergeChanges(earlier, later)).toEqual(merged);
  });
});

describe("what a change touches", () => {
  it.each([
    [{ mix: {}, overlays: [], title: "t", description: "d" }, "the mix, what is over the picture and the wording"],
    [{ cuts: [], sequence: [], mix: {} }, "cuts, the timeline and the mix"],
    [{ title: "t", cover_ms: 5 }, "the wording"],
    [{ cover_ms: 5 }, "changes"],
    [{ follow: {}, remove_follow: true }, "what the framing follows"],
    [
      { restore_cuts: true, markers: [], audio_layers: [], framing: {}, caption_look: {}, caption_style: "x" },
      "cuts put back, markers, the sound laid over it, the framing, how the captions look and the caption template",
    ],
  ])("describeChange(%j) is %j", (change, text) => {
    expect(describeChange(change as WireChange)).toBe(text);
  });

  it.each([
    [{ title: "t", hashtags: [], cover_ms: 1 }, false],
    [{ description: "d", media: [], markers: [] }, false],
    [{ mix: {} }, true],
    [{ title: "t", captions_enabled: false }, true],
  ])("changeNeedsRender(%j) is %s", (change, needs) => {
    expect(changeNeedsRender(change as WireChange)).toBe(needs);
  });

  it.each([
    [null, false],
    [{ title: "t", overlays: [], mix: {}, word_text: [] }, false],
    [{ caption_highlights: [] }, true],
    [{ remove_filler: true }, true],
    [{ start_ms: 5 }, true],
  ])("changeDerivesView(%j) is %s", (change, derives) => {
    expect(changeDerivesView(change as WireChange | null)).toBe(derives);
  });
});

describe("wire forms of the document's records", () => {
  it("writes a sequence clip with its file's index, rounded boxes, and speed and colour only when they differ", () => {
    const clip = sequenceEntry(
      "clip-3",
      { start: 1_000.4, end: 2_000.5 },
      {
        media: "/media/b.mp4",
        audio: { kind: "detached", media: 1, sourceStartMs: 10.6, sourceEndMs: 99.4, gainDb: -3, fadeInMs: 10.5, fadeOutMs: 0 },
        framing: {
          kind: "layout",
          layout: "grid",
          frame: null,
          boxes: [
            { x: 0.123456, y: 0.5, zoom: 1.23456, shape: 0.56255 },
            { x: 0.1, y: 0.2, zoom: 2 },
          ],
        },
        speed: 1.5,
        colour: { exposure: 0, contrast: 1.2, saturation: 1, warmth: 0, look: "warm" },
      },
    );
    expect(JSON.stringify(sequenceClipWire(clip, ["/media/a.mp4", "/media/b.mp4"]))).toBe(
      JSON.stringify({
        media: 1,
        source_start_ms: 1_000,
        source_end_ms: 2_001,
        audio: {
          kind: "detached",
          media: 1,
          source_start_ms: 11,
          source_end_ms: 99,
          gain_db: -3,
          fade_in_ms: 11,
          fade_out_ms: 0,
        },
        transition: null,
        framing: {
          kind: "layout",
          layout: "grid",
          boxes: [
            { x: 0.1235, y: 0.5, zoom: 1.23, shape: 0.5626 },
            { x: 0.1, y: 0.2, zoom: 2 },
          ],
        },
        speed: 1.5,
        colour: { contrast: 1.2, look: "warm" },
      }),
    );
    expect(
      sequenceClipWire(sequenceEntry("c", SPAN, { framing: { kind: "layout", layout: "grid", frame: null } }), []).framing,
    ).toEqual({ kind: "layout", layout: "grid" });
  });

  it.each([
    [
      "an image with the defaults",
      overlay(1, { path: null }),
      { path: "", look: null },
      ["motion", "crop", "keep_audio", "framing"],
    ],
    [
      "a video that keeps its sound, cropped, moving and framed",
      overlay(1, {
        kind: "video",
        keepAudio: true,
        crop: { x: 0.4, y: 0.5, zoom: 1 },
        motion: { enter: "fade", exit: "none", ms: 400 },
        framing: { kind: "split" },
      }),
      {
        keep_audio: true,
        crop: { x: 0.4, y: 0.5, zoom: 1 },
        motion: { enter: "fade", exit: "none", ms: 400 },
        framing: { kind: "split" },
      },
      [],
    ],
    [
      "text, which carries its look and never a crop or framing",
      overlay(1, {
        kind: "text",
        path: null,
        text: "Hi",
        keepAudio: true,
        crop: { x: 0.4, y: 0.5, zoom: 1 },
        framing: { kind: "split" },
        look: {
          align: "center",
          background: null,
          bold: true,
          outline: null,
          shadow: false,
          tracking: 0,
          typeface: "inter",
          uppercase: false,
        },
      }),
      {
        text: "Hi",
        look: {
          align: "center",
          background: null,
          bold: true,
          outline: null,
          shadow: false,
          tracking: 0,
          typeface: "inter",
          uppercase: false,
        },
      },
      ["crop", "keep_audio", "framing"],
    ],
  ])("writes an overlay: %s", (_, record, members, absent) => {
    const wire = overlayWire({ ...record, fromMs: 10.5, range: { start: 999.5, end: 2_000.2 } });
    expect(wire).toMatchObject({ ...members, from_ms: 11, start_ms: 1_000, end_ms: 2_000 });
    for (const member of absent) expect(wire).not.toHaveProperty(member);
    expect(Object.keys(wire).slice(0, 14)).toEqual([
      "kind",
      "path",
      "text",
      "size",
      "color",
      "area",
      "from_ms",
      "start_ms",
      "end_ms",
      "placement",
      "corner",
      "scale",
      "opacity",
      "look",
    ]);
  });

  it("writes a layer's envelope only when it has points", () => {
    expect(layerWire(soundLayer(0))).not.toHaveProperty("envelope");
    expect(layerWire(soundLayer(0, { envelope: [{ atMs: 10.6, gainDb: -4 }] })).envelope).toEqual([{ at_ms: 11, gain_db: -4 }]);
  });

  it("writes a marker's notes and resolution only when there are any", () => {
    expect(markerWire(marker(0, { atMs: -5, durationMs: 10.5 }))).toEqual({
      at_ms: 0,
      duration_ms: 11,
      name: "Marker 0",
      description: "",
      category: "general",
    });
    const notes = [{ atMs: -1, author: "me", text: "look" }];
    expect(markerWire(marker(0, { notes, resolved: true }))).toMatchObject({
      notes: [{ at_ms: 0, author: "me", text: "look" }],
      resolved: true,
    });
  });

  it.each([
    [0.5, 2.5, 1, 2.5],
    [4, 2, 4, undefined],
    [1.234, 1.005, 1.23, undefined],
    [2, 2.5, 2, 2],
    [1.5, 3.5, 1.5, 2.66],
    [5, 3, 4, undefined],
    [1, Number.NaN, 1, undefined],
    [1, 2.345, 1, 2.35],
  ])("holds framing zoom %s and punch %s to %s and %s", (zoom, punch, sentZoom, sentPunch) => {
    const wire = manualFramingWire({ zoom, keyframes: [{ sourceMs: 100.5, x: 0.123456, y: 0.9, punch }], automatic: "grid" });
    expect(wire.zoom).toBe(sentZoom);
    expect(wire.keyframes[0]).toEqual({ source_ms: 101, x: 0.1235, y: 0.9, ...(sentPunch ? { punch: sentPunch } : {}) });
  });

  it("writes a follow with trimmed labels, sorted anchors and only the members that are set", () => {
    expect(JSON.stringify(followWire(follow))).toBe(
      JSON.stringify({
        targets: [
          {
            id: "t1",
            label: "Host",
            kind: "person",
            anchors: [
              { source_ms: 11_000, x: 0.1, y: 0.2, width: 0.3, height: 0.4 },
              { source_ms: 15_000, x: 0.123457, y: 0.2, width: 0.3, height: 0.4, corrected: true },
            ],
            track: "track-1",
          },
        ],
        range: { start_ms: 10_000, end_ms: 20_000 },
        style: "tight",
        group: "together",
      }),
    );
    const blank = { ...follow, targets: [{ ...follow.targets[0], label: "  " }], padding: 0.1, priority: "t1", showMarker: true };
    expect(followWire(blank)).toMatchObject({ padding: 0.1, priority: "t1", show_marker: true });
    expect(followWire(blank).targets[0]).not.toHaveProperty("label");
  });
});
