import {
  highlightColour,
  NEUTRAL_COLOUR,
  uncutParts,
  type WireAudio,
  type WireChange,
  type WireFollow,
  type WireFraming,
  type WireManualFraming,
  type WireOverlay,
  type WireSequenceClip,
} from "./change";
import type { ClipDocument, EditRemoval, MediaEntry, SourceInfo, StartEnd } from "./document";
import type { Overlay } from "./document-layers";
import type { CaptionPhrase, CaptionWord } from "./document-captions";
import type {
  CropAndLayout,
  CropPoint,
  FollowSection,
  FrameSection,
  ManualFraming,
  PieceAudio,
  PieceFraming,
  PieceMedia,
  SequenceEntry,
} from "./document-frame";
import { shapeWindow } from "./framing";
import { lookFromWire } from "./look-wire";

// ---- framing geometry

interface Window {
  width: number;
  height: number;
}

const corner = (centre: number, size: number) => Math.min(1 - size, Math.max(0, centre - size / 2));

/** A crop window of `size` put round each centre, held inside the recording. */
function cropAt(layout: string, size: Window, centres: { timeMs: number; x: number; y: number; punch: number }[]): CropAndLayout {
  return {
    layout,
    keyframes: centres.map((at) => ({
      timeMs: at.timeMs,
      x: corner(at.x, size.width),
      y: corner(at.y, size.height),
      punch: at.punch,
    })),
    cropWidth: size.width,
    cropHeight: size.height,
    panes: [],
    frameStrip: 0,
  };
}

/** The frame's crop worked out from framing by hand; with no positions the engine's centres stay. */
function frameOfManual(frame: FrameSection, manual: ManualFraming, source: SourceInfo): CropAndLayout {
  const window = shapeWindow(frame.aspectRatio, source);
  const size = { width: window.width / manual.zoom, height: window.height / manual.zoom };
  const layout = frame.layout === "action_crop" ? "action_crop" : "active_speaker";
  const centres = manual.keyframes.length
    ? manual.keyframes.map((key) => ({ timeMs: key.sourceMs - source.spanStartMs, x: key.x, y: key.y, punch: key.punch }))
    : frame.keyframes.map((key) => ({ ...key, x: key.x + frame.cropWidth / 2, y: key.y + frame.cropHeight / 2 }));
  return cropAt(layout, size, centres);
}

/** A piece's crop from its first box: the widest window of the box's shape (else the clip's), shrunk by its zoom. */
function frameOfBoxes(layout: string, boxes: CropPoint[], aspectRatio: string, source: SourceInfo): CropAndLayout {
  const [box] = boxes;
  const window = shapeWindow(box.shape ? `${box.shape}:1` : aspectRatio, source);
  const size = { width: window.width / box.zoom, height: window.height / box.zoom };
  return cropAt(layout, size, [{ timeMs: 0, x: box.x, y: box.y, punch: 1 }]);
}

// ---- small readers

const rounded = Math.round;
const range = (start: number, end: number): StartEnd => ({ start, end });
const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

function placeholder(path: string, index: number): MediaEntry {
  return {
    id: `media-${index}`,
    kind: "video",
    name: fileName(path),
    state: "preparing",
    failure: null,
    sourceUrl: null,
    path,
    url: null,
    proxyUrl: null,
    thumbnailsUrl: null,
    thumbnailColumns: null,
    thumbnailRows: null,
    durationMs: null,
    width: null,
    height: null,
    frameRate: null,
    videoCodec: null,
    audioCodec: null,
    audioChannels: null,
    audioSampleRate: null,
    sizeBytes: null,
    hasAudio: true,
    peaks: [],
    beatsMs: [],
  };
}

function followOf(wire: WireFollow, present: FollowSection | null, fallback: string): FollowSection {
  const targets = wire.targets.map((target) => ({
    id: target.id,
    label: target.label ?? null,
    kind: target.kind,
    anchors: target.anchors.map((anchor) => ({
      sourceMs: anchor.source_ms,
      area: { x: anchor.x, y: anchor.y, width: anchor.width, height: anchor.height },
      corrected: anchor.corrected === true,
    })),
    track: target.track,
  }));
  const tracks = new Set(targets.map((target) => target.track));
  const trackOf = (id: string) => present?.targets.find((target) => target.id === id)?.track;
  return {
    targets,
    range: range(wire.range.start_ms, wire.range.end_ms),
    style: wire.style,
    padding: wire.padding ?? 0,
    group: wire.group,
    priority: wire.priority ?? null,
    showMarker: wire.show_marker === true,
    automatic: present?.automatic ?? fallback,
    review: (present?.review ?? []).filter((item) => {
      const track = trackOf(item.target);
      return track !== undefined && tracks.has(track);
    }),
    apart: present?.apart ?? [],
  };
}

function manualOf(wire: WireManualFraming, automatic: string): ManualFraming {
  return {
    zoom: wire.zoom,
    keyframes: wire.keyframes.map((key) => ({ sourceMs: key.source_ms, x: key.x, y: key.y, punch: key.punch ?? 1 })),
    automatic,
  };
}

// ---- the frame and what it follows

function applyFrame(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const present = document.frame;
  let frame: FrameSection = present;
  const edit = (members: Partial<FrameSection>) => (frame = { ...frame, ...members });
  if (change.layout !== undefined) edit({ layout: change.layout });
  if (change.aspect_ratio !== undefined) edit({ aspectRatio: change.aspect_ratio });
  // Choosing a layout hands the framing back to the engine, as the engine does.
  if (change.restore_framing || (change.layout !== undefined && !change.framing)) edit({ manual: null });
  else if (change.framing) {
    const manual = manualOf(change.framing, present.manual?.automatic ?? present.layout);
    edit({ manual, ...frameOfManual(frame, manual, document.source) });
  }
  if (change.remove_filler) edit({ filler: null });
  else if (change.filler) {
    const { path, from_ms: fromMs } = change.filler;
    const same = present.filler?.path === path ? present.filler : null;
    const medium = document.media.find((entry) => entry.path === path);
    edit({
      filler: {
        path,
        fromMs,
        name: same?.name ?? medium?.name ?? fileName(path),
        url: same ? same.url : (medium?.url ?? null),
        proxyUrl: same ? same.proxyUrl : (medium?.proxyUrl ?? null),
        durationMs: same ? same.durationMs : (medium?.durationMs ?? null),
      },
    });
  }
  const endsFollow =
    change.remove_follow || (!change.follow && (change.layout !== undefined || !!change.framing || !!change.restore_framing));
  if (endsFollow || change.follow) {
    const follow = change.follow ? followOf(change.follow, document.follow, present.manual?.automatic ?? present.layout) : null;
    view.follow = follow;
    if (follow) edit({ manual: null });
    if (!follow?.showMarker) edit({ marker: null });
  }
  if (frame !== present) view.frame = frame;
}

// ---- the span, the cuts and the captions

function segmentsOf(span: StartEnd, cuts: StartEnd[]) {
  let at = 0;
  return uncutParts(span, cuts).map((part) => {
    const output = range(at, at + part.end - part.start);
    at = output.end;
    return { source: part, output };
  });
}

// Like the engine, a new span or new cuts work the segments out again, cuts held inside the span.
function applyCuts(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const spanMoved = view.source !== document.source;
  if (!spanMoved && !change.restore_cuts && !change.cuts) return;
  const span = range(view.source.spanStartMs, view.source.spanEndMs);
  const given = change.cuts?.map((cut) => ({ range: range(cut.start_ms, cut.end_ms), reason: "by_hand" }));
  const removals = (change.restore_cuts ? [] : (given ?? view.edit.removals))
    .map((removal) => ({
      ...removal,
      range: range(Math.max(removal.range.start, span.start), Math.min(removal.range.end, span.end)),
    }))
    .filter((removal) => removal.range.end > removal.range.start);
  const cuts = removals.map((removal) => removal.range);
  view.edit = { segments: change.sequence ? view.edit.segments : segmentsOf(span, cuts), removals };
}

const wordKey = (word: CaptionWord) => rounded(word.sourceRange.start);

function applyWordTimes(change: WireChange, phrases: CaptionPhrase[]): CaptionPhrase[] {
  const hidden = new Map((change.word_hidden ?? []).map((item) => [item.source_start_ms, item.hidden]));
  const timing = new Map((change.word_timing ?? []).map((item) => [item.source_start_ms, item]));
  if (!hidden.size && !timing.size) return phrases;
  const moved = phrases.map((phrase) => {
    const words = phrase.words.map((word) => {
      const key = wordKey(word);
      const shift = timing.get(key);
      if (!hidden.has(key) && !shift) return word;
      const out = { ...word, hidden: hidden.get(key) ?? word.hidden };
      if (shift) {
        const start = shift.start_shift_ms - (word.shift?.startMs ?? 0);
        const end = shift.end_shift_ms - (word.shift?.endMs ?? 0);
        out.range = range(word.range.start + start, word.range.end + end);
        out.shift =
          shift.start_shift_ms || shift.end_shift_ms ? { startMs: shift.start_shift_ms, endMs: shift.end_shift_ms } : null;
      }
      return out;
    });
    if (!words.length || words.every((word, i) => word === phrase.words[i])) return phrase;
    const first = words[0].range.start - phrase.words[0].range.start;
    const last = words[words.length - 1].range.end - phrase.words[words.length - 1].range.end;
    return { words, range: range(phrase.range.start + first, phrase.range.end + last) };
  });
  // A caption never runs into the next one.
  return moved.map((phrase, i) => {
    const next = moved[i + 1];
    if (!next || phrase.range.end <= next.range.start) return phrase;
    return { ...phrase, range: range(phrase.range.start, Math.max(phrase.range.start, next.range.start)) };
  });
}

function applyWordLooks(change: WireChange, phrases: CaptionPhrase[], highlights: ClipDocument["captions"]["highlights"]) {
  const index = (item: { phrase: number; word: number }) => `${item.phrase}:${item.word}`;
  const colours = new Map((change.word_colors ?? []).map((item) => [index(item), item.color]));
  const texts = new Map((change.word_text ?? []).map((item) => [index(item), item.text]));
  if (!colours.size && !texts.size) return phrases;
  return phrases.map((phrase, p) => {
    const words = phrase.words.map((word, w) => {
      const key = index({ phrase: p, word: w });
      if (!colours.has(key) && !texts.has(key)) return word;
      const text = texts.get(key) ?? word.text;
      const color = colours.has(key) ? (colours.get(key) ?? highlightColour(text, highlights)) : word.color;
      return { ...word, text, color };
    });
    return words.some((word, i) => word !== phrase.words[i]) ? { ...phrase, words } : phrase;
  });
}

function applyCaptions(change: WireChange, view: ClipDocument) {
  const present = view.captions;
  const captions = { ...present };
  if (change.caption_style !== undefined) captions.style = change.caption_style;
  if (change.captions_enabled !== undefined) captions.enabled = change.captions_enabled;
  if (change.caption_placement !== undefined) captions.placement = change.caption_placement;
  captions.phrases = applyWordTimes(change, captions.phrases);
  if (change.caption_boundaries) {
    const listed = new Set(change.caption_boundaries.map((item) => item.source_start_ms));
    captions.boundaries = [
      ...captions.boundaries.filter((boundary) => !listed.has(boundary.sourceStartMs)),
      ...change.caption_boundaries
        .filter((item) => item.kind !== "auto")
        .map((item) => ({ sourceStartMs: item.source_start_ms, kind: item.kind })),
    ];
  }
  if (change.caption_highlights) captions.highlights = change.caption_highlights.map((item) => ({ ...item }));
  if (change.caption_look) captions.look = lookFromWire(change.caption_look);
  captions.phrases = applyWordLooks(change, captions.phrases, captions.highlights);
  const touched = (Object.keys(captions) as (keyof typeof captions)[]).some((member) => captions[member] !== present[member]);
  if (touched) view.captions = captions;
}

// ---- overlays and sound

function overlayOf(wire: WireOverlay, index: number, present: Overlay | undefined): Overlay {
  const path = wire.path || null;
  return {
    id: `overlay-${index}`,
    kind: wire.kind,
    path,
    url: present && present.path === path ? present.url : null,
    text: wire.text ?? null,
    size: wire.size ?? null,
    color: wire.color ?? null,
    fromMs: wire.from_ms,
    keepAudio: wire.keep_audio ?? false,
    look: wire.look ?? null,
    range: range(wire.start_ms, wire.end_ms),
    placement: wire.placement,
    area: wire.area ?? null,
    corner: wire.corner ?? null,
    scale: wire.scale ?? null,
    opacity: wire.opacity,
    motion: wire.motion ?? { enter: "none", exit: "none", ms: 400 },
    crop: wire.crop ?? { x: 0.5, y: 0.5, zoom: 1 },
    framing: wire.framing ?? null,
  };
}

function applySound(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const present = document.audio;
  const beatsOf = (path: string) =>
    present.layers.find((layer) => layer.path === path)?.beatsMs ?? (present.music?.path === path ? present.music.beatsMs : []);
  const audio = { ...present };
  if (change.remove_music) audio.music = null;
  else if (change.music) {
    const wire = change.music;
    const same = present.music?.path === wire.path ? present.music : null;
    audio.music = {
      path: wire.path,
      url: same ? same.url : null,
      gainDb: wire.gain_db,
      ducking: wire.duck,
      // The engine keeps the fades of the same file when the change leaves them out.
      fadeInMs: wire.fade_in_ms ?? same?.fadeInMs ?? 0,
      fadeOutMs: wire.fade_out_ms ?? same?.fadeOutMs ?? 0,
      beatsMs: beatsOf(wire.path),
      durationMs: same ? same.durationMs : null,
    };
  }
  if (change.audio_layers)
    audio.layers = change.audio_layers.map((wire, i) => {
      const before = present.layers[i];
      return {
        id: `layer-${i}`,
        kind: wire.kind,
        path: wire.path,
        url: before?.path === wire.path ? before.url : null,
        range: range(wire.start_ms, wire.end_ms),
        fromMs: wire.from_ms,
        gainDb: wire.gain_db,
        fadeInMs: wire.fade_in_ms,
        fadeOutMs: wire.fade_out_ms,
        muted: wire.muted,
        envelope: (wire.envelope ?? []).map((point) => ({ atMs: point.at_ms, gainDb: point.gain_db })),
        beatsMs: beatsOf(wire.path),
      };
    });
  if (change.mix) {
    const part = (group: keyof typeof change.mix) => ({ gainDb: change.mix![group].gain_db, muted: change.mix![group].muted });
    audio.mix = { speech: part("speech"), voiceover: part("voiceover"), music: part("music"), effects: part("effects") };
  }
  if (change.speech_cleanup) audio.cleanup = { ...change.speech_cleanup };
  if (change.remove_music || change.music || change.audio_layers || change.mix || change.speech_cleanup) view.audio = audio;
}

// ---- the sequence

function audioOf(wire: WireAudio | undefined): PieceAudio {
  if (!wire || (wire.kind !== "muted" && wire.kind !== "detached")) return { kind: "linked" };
  if (wire.kind === "muted") return { kind: "muted" };
  return {
    kind: "detached",
    media: wire.media ?? null,
    sourceStartMs: wire.source_start_ms ?? 0,
    sourceEndMs: wire.source_end_ms ?? 0,
    gainDb: wire.gain_db ?? 0,
    fadeInMs: wire.fade_in_ms ?? 0,
    fadeOutMs: wire.fade_out_ms ?? 0,
  };
}

// Transitions without a length cross for 300 ms, cuts for none, as the engine reads them.
const overlapOf = (transition: SequenceEntry["transition"]) =>
  transition ? (transition.ms ?? (transition.kind === "cut" ? 0 : 300)) : 0;

function pieceKey(
  media: PieceMedia,
  start: number,
  end: number,
  layout: string,
  boxes: CropPoint[] | undefined,
  paths: string[],
) {
  const index = typeof media === "string" ? paths.indexOf(media) : media;
  return JSON.stringify([index ?? "recording", rounded(start), rounded(end), layout, boxes?.length ? JSON.stringify(boxes) : ""]);
}

function applySequence(document: ClipDocument, wires: WireSequenceClip[], view: ClipDocument) {
  const paths = document.media.map((entry) => entry.path);
  const computed = new Map<string, CropAndLayout | null>();
  for (const clip of document.sequence)
    if (clip.framing.kind === "layout")
      computed.set(
        pieceKey(clip.media, clip.sourceStartMs, clip.sourceEndMs, clip.framing.layout, clip.framing.boxes, paths),
        clip.framing.frame,
      );
  const framingOf = (wire: WireSequenceClip): PieceFraming => {
    const framing: WireFraming | undefined = wire.framing;
    if (!framing) return { kind: "auto" };
    if (framing.kind !== "layout") return framing;
    const { layout, boxes } = framing;
    const frame = boxes?.length
      ? frameOfBoxes(layout, boxes, view.frame.aspectRatio, document.source)
      : (computed.get(pieceKey(wire.media, wire.source_start_ms, wire.source_end_ms, layout, boxes, paths)) ?? null);
    return boxes?.length ? { kind: "layout", layout, frame, boxes } : { kind: "layout", layout, frame };
  };
  let time = 0;
  view.sequence = wires.map((wire, i) => {
    const speed = wire.speed ?? 1;
    const length = Math.max(0, rounded((wire.source_end_ms - wire.source_start_ms) / speed));
    const transition = wire.transition ?? null;
    const start = time - Math.min(overlapOf(transition), length, time);
    time = start + length;
    return {
      id: document.sequence[i]?.id ?? `clip-${i}`,
      media: wire.media ?? null,
      sourceStartMs: wire.source_start_ms,
      sourceEndMs: wire.source_end_ms,
      timelineStartMs: start,
      timelineEndMs: time,
      audio: audioOf(wire.audio),
      framing: framingOf(wire),
      transition,
      speed,
      colour: { ...NEUTRAL_COLOUR, ...wire.colour },
    };
  });
  const span = range(view.source.spanStartMs, view.source.spanEndMs);
  const covered = view.sequence.filter((clip) => clip.media === null).map((clip) => range(clip.sourceStartMs, clip.sourceEndMs));
  const removals: EditRemoval[] = uncutParts(span, covered).map((part) => ({
    range: part,
    reason:
      view.edit.removals.find((removal) => removal.range.start === part.start && removal.range.end === part.end)?.reason ??
      "by_hand",
  }));
  view.edit = { ...view.edit, removals };
}

// ---- the view

/** The document with a change the engine has not read back yet laid over it; untouched parts stay the same objects. */
export function viewOf(document: ClipDocument, change: WireChange | null | undefined): ClipDocument {
  if (!change || !Object.keys(change).length) return document;
  const view: ClipDocument = { ...document };
  applyFrame(document, change, view);
  if (change.start_ms !== undefined || change.end_ms !== undefined)
    view.source = {
      ...document.source,
      spanStartMs: change.start_ms ?? document.source.spanStartMs,
      spanEndMs: change.end_ms ?? document.source.spanEndMs,
    };
  applyCuts(document, change, view);
  if (change.title !== undefined || change.description !== undefined || change.hashtags)
    view.clip = {
      ...document.clip,
      title: change.title !== undefined ? change.title : document.clip.title,
      description: change.description !== undefined ? change.description : document.clip.description,
      hashtags: change.hashtags ? [...change.hashtags] : document.clip.hashtags,
    };
  applyCaptions(change, view);
  if (change.overlays) view.overlays = change.overlays.map((wire, i) => overlayOf(wire, i, document.overlays[i]));
  applySound(document, change, view);
  if (change.cover_ms !== undefined) view.cover = { atMs: change.cover_ms };
  if (change.sequence) applySequence(document, change.sequence, view);
  else if (change.restore_cuts || change.cuts) view.sequence = [];
  if (change.markers)
    view.markers = change.markers.map((wire, i) => ({
      id: `marker-${i}`,
      atMs: wire.at_ms,
      durationMs: wire.duration_ms,
      name: wire.name,
      description: wire.description,
      category: wire.category,
      notes: (wire.notes ?? []).map((note) => ({ atMs: note.at_ms, author: note.author, text: note.text })),
      resolved: wire.resolved ?? false,
    }));
  // A renamed path shows as the entry its index had, carrying the new path so that the
  // next change, built from this view, does not put the old file back.
  if (change.media)
    view.media = change.media.map((path, i) => {
      const listed = document.media.find((entry) => entry.path === path);
      if (listed) return listed;
      return document.media[i] ? { ...document.media[i], path } : placeholder(path, i);
    });
  return view;
}
