// Small editable clip documents for tests and benchmarks, built as the program
// answers them; every part can be replaced.
import type { ClipDocument, MediaEntry, Marker, StartEnd } from "./document";
import type { Overlay, SoundLayer } from "./document-layers";
import type { CaptionPhrase } from "./document-captions";
import type { FollowSection, SequenceEntry } from "./document-frame";
import { lookFromWire } from "./look-wire";

export const SPAN: StartEnd = { start: 10_000, end: 40_000 };

/** Captions of the given words, each word `wordMs` long, back to back from `atMs` on the clip. */
export function phrasesOf(words: string[][], { atMs = 0, wordMs = 400, spanStartMs = SPAN.start } = {}): CaptionPhrase[] {
  let at = atMs;
  return words.map((texts, phrase) => {
    const start = at;
    const list = texts.map((text, index) => {
      const range = { start: at, end: at + wordMs };
      at += wordMs;
      return {
        phrase,
        index,
        text,
        range,
        shift: null,
        sourceRange: { start: spanStartMs + range.start, end: spanStartMs + range.end },
        color: null,
        hidden: false,
      };
    });
    return { range: { start, end: at }, words: list };
  });
}

export function mediaEntry(path: string, index = 0): MediaEntry {
  const name = path.split("/").pop() ?? path;
  return {
    id: `00000000-0000-4000-8000-00000000000${index}`,
    kind: "video",
    name,
    state: "ready",
    failure: null,
    sourceUrl: null,
    path,
    url: `asset://localhost${path}`,
    proxyUrl: null,
    thumbnailsUrl: null,
    thumbnailColumns: null,
    thumbnailRows: null,
    durationMs: 8_000,
    width: 1920,
    height: 1080,
    frameRate: 30,
    videoCodec: "h264",
    audioCodec: "aac",
    audioChannels: 2,
    audioSampleRate: 48_000,
    sizeBytes: 1_000_000,
    hasAudio: true,
    peaks: [],
    beatsMs: [],
  };
}

export function sequenceEntry(id: string, source: StartEnd, members: Partial<SequenceEntry> = {}): SequenceEntry {
  return {
    id,
    media: null,
    sourceStartMs: source.start,
    sourceEndMs: source.end,
    timelineStartMs: 0,
    timelineEndMs: source.end - source.start,
    audio: { kind: "linked" },
    framing: { kind: "auto" },
    transition: null,
    speed: 1,
    colour: { exposure: 0, contrast: 1, saturation: 1, warmth: 0, look: null },
    ...members,
  };
}

export function overlay(index: number, members: Partial<Overlay> = {}): Overlay {
  const path = `/media/picture-${index}.png`;
  return {
    id: `overlay-${index}`,
    kind: "image",
    path,
    url: `asset://localhost${path}`,
    text: null,
    size: null,
    color: null,
    fromMs: 0,
    keepAudio: false,
    look: null,
    range: { start: index * 1_000, end: index * 1_000 + 2_000 },
    placement: "fill",
    area: null,
    corner: null,
    scale: null,
    opacity: 1,
    motion: { enter: "none", exit: "none", ms: 400 },
    crop: { x: 0.5, y: 0.5, zoom: 1 },
    framing: null,
    ...members,
  };
}

export function soundLayer(index: number, members: Partial<SoundLayer> = {}): SoundLayer {
  const path = `/media/voice-${index}.wav`;
  return {
    id: `layer-${index}`,
    kind: "voiceover",
    path,
    url: `asset://localhost${path}`,
    range: { start: 0, end: 3_000 },
    fromMs: 0,
    gainDb: 0,
    fadeInMs: 0,
    fadeOutMs: 0,
    muted: false,
    envelope: [],
    beatsMs: [],
    ...members,
  };
}

export function marker(index: number, members: Partial<Marker> = {}): Marker {
  return {
    id: `marker-${index}`,
    atMs: index * 500,
    durationMs: 0,
    name: `Marker ${index}`,
    description: "",
    category: "general",
    notes: [],
    resolved: false,
    ...members,
  };
}

const part = { gainDb: 0, muted: false };

/** A plain 30-second cut of a 16:9 recording with two captions, overridden member by member. */
export function makeDocument(members: Partial<ClipDocument> = {}): ClipDocument {
  return {
    audio: {
      layers: [],
      speechGainDb: 0,
      music: null,
      mix: { speech: part, voiceover: part, music: part, effects: part },
      cleanup: { denoise: false, enhance: false, compress: false, normalize: false },
    },
    brollSlots: [],
    capabilities: {
      rerenderable: true,
      canChangeAspectRatio: true,
      canAddMedia: true,
      canFindFootage: true,
      canPreview: true,
      canFollow: true,
    },
    captions: {
      enabled: true,
      style: "bold",
      placement: null,
      phrases: phrasesOf([
        ["Hello", "brave", "world"],
        ["again", "friends"],
      ]),
      boundaries: [],
      highlights: [],
      look: lookFromWire({}),
    },
    clip: {
      id: "4f1d2c3b-0000-4000-8000-000000000001-1",
      rank: 1,
      title: "A title",
      description: null,
      hashtags: ["one", "two"],
      excerpt: "Hello brave world",
      score: 0.8,
      scored: true,
    },
    cover: { atMs: 1_000 },
    edit: { segments: [{ source: { ...SPAN }, output: { start: 0, end: SPAN.end - SPAN.start } }], removals: [] },
    editedAtMs: 1_700_000_000_000,
    follow: null,
    frame: {
      layout: "active_speaker",
      keyframes: [{ timeMs: 0, x: 0.3, y: 0, punch: 1 }],
      cropWidth: 0.31640625,
      cropHeight: 1,
      panes: [],
      frameStrip: 0,
      width: 1080,
      height: 1920,
      aspectRatio: "9:16",
      safeZones: { top: 0.08, bottom: 0.18, left: 0.05, right: 0.12 },
      subjectCoverage: 0.9,
      manual: null,
      marker: { paths: [] },
      fallback: null,
      filler: null,
    },
    markers: [],
    media: [],
    origin: "generated_clip",
    overlays: [],
    preparing: null,
    project: { id: "4f1d2c3b-0000-4000-8000-000000000001", name: "Talk" },
    render: {
      needsRender: false,
      url: null,
      coverUrl: null,
      failure: null,
      working: false,
      progress: null,
      previewUrl: null,
      previewMadeAt: null,
    },
    revision: 3,
    sequence: [],
    shapes: [],
    silence: [],
    source: { durationMs: 600_000, spanStartMs: SPAN.start, spanEndMs: SPAN.end, width: 1920, height: 1080, frameRate: 30 },
    transcribed: true,
    waveform: null,
    ...members,
  };
}

/** Something followed: one person boxed at 12 s, tracked over 10 to 20 s of the recording. */
export function followSection(members: Partial<FollowSection> = {}): FollowSection {
  return {
    targets: [
      {
        id: "t1",
        label: null,
        kind: "person",
        anchors: [{ sourceMs: 12_000, area: { x: 0.4, y: 0.3, width: 0.1, height: 0.2 }, corrected: false }],
        track: "track-1",
      },
    ],
    range: { start: 10_000, end: 20_000 },
    style: "tight",
    padding: 0,
    group: "together",
    priority: null,
    showMarker: false,
    automatic: "active_speaker",
    review: [],
    apart: [],
    ...members,
  };
}
