import type {
  CaptionHighlight,
  CaptionLook,
  CaptionWord,
  ClipDocument,
  Cleanup,
  ColourGrade,
  FollowSection,
  ManualFraming,
  Marker,
  MediaEntry,
  Mix,
  Music,
  Overlay,
  PieceAudio,
  PieceFraming,
  PieceMedia,
  SequenceEntry,
  SoundLayer,
  StartEnd,
  Transition,
} from "./document";
import { lookToWire, type LookWire } from "./look-wire";

// ---- the wire vocabulary

export interface WireRange {
  start_ms: number;
  end_ms: number;
}

export type WireAudio =
  | { kind: "linked" }
  | { kind: "muted" }
  | {
      kind: "detached";
      media: PieceMedia;
      source_start_ms: number;
      source_end_ms: number;
      gain_db: number;
      fade_in_ms: number;
      fade_out_ms: number;
    };

export interface WireBox {
  x: number;
  y: number;
  zoom: number;
  shape?: number;
}

export type WireFraming = { kind: "layout"; layout: string; boxes?: WireBox[] } | Exclude<PieceFraming, { kind: "layout" }>;

export interface WireSequenceClip {
  media: PieceMedia;
  source_start_ms: number;
  source_end_ms: number;
  audio: WireAudio;
  transition: Transition | null;
  framing: WireFraming;
  speed?: number;
  colour?: Partial<ColourGrade>;
}

export interface WireOverlay {
  kind: string;
  path: string;
  text: string | null;
  size: number | null;
  color: string | null;
  area: Overlay["area"];
  from_ms: number;
  start_ms: number;
  end_ms: number;
  placement: string;
  corner: string | null;
  scale: number | null;
  opacity: number;
  look: Overlay["look"];
  motion?: Overlay["motion"];
  crop?: Overlay["crop"];
  keep_audio?: true;
  framing?: NonNullable<Overlay["framing"]>;
}

export interface WireLayer {
  kind: string;
  path: string;
  start_ms: number;
  end_ms: number;
  from_ms: number;
  gain_db: number;
  fade_in_ms: number;
  fade_out_ms: number;
  muted: boolean;
  envelope?: { at_ms: number; gain_db: number }[];
}

export interface WireMusic {
  path: string;
  gain_db: number;
  duck: boolean;
  fade_in_ms?: number;
  fade_out_ms?: number;
}

export interface WireFiller {
  path: string;
  from_ms: number;
}

export type WireMix = Record<keyof Mix, { gain_db: number; muted: boolean }>;

export interface WireMarker {
  at_ms: number;
  duration_ms: number;
  name: string;
  description: string;
  category: string;
  notes?: { at_ms: number; author: string; text: string }[];
  resolved?: true;
}

export interface WireManualFraming {
  zoom: number;
  keyframes: { source_ms: number; x: number; y: number; punch?: number }[];
}

export interface WireFollowAnchor {
  source_ms: number;
  x: number;
  y: number;
  width: number;
  height: number;
  corrected?: true;
}

export interface WireFollow {
  targets: { id: string; label?: string; kind: string; anchors: WireFollowAnchor[]; track: string }[];
  range: WireRange;
  style: string;
  padding?: number;
  group: string;
  priority?: string;
  show_marker?: true;
}

export interface WordColour {
  phrase: number;
  word: number;
  color: string | null;
}

export interface WordText {
  phrase: number;
  word: number;
  text: string;
}

export interface WordHidden {
  source_start_ms: number;
  hidden: boolean;
}

export interface WordTiming {
  source_start_ms: number;
  start_shift_ms: number;
  end_shift_ms: number;
}

export type BreakKind = "split" | "join" | "auto";

export interface CaptionBreak {
  source_start_ms: number;
  kind: BreakKind;
}

/** What is sent to the engine; a member that is absent leaves that part of the clip as it is. */
export interface WireChange {
  start_ms?: number;
  end_ms?: number;
  cuts?: WireRange[];
  restore_cuts?: true;
  sequence?: WireSequenceClip[];
  media?: string[];
  layout?: string;
  framing?: WireManualFraming;
  restore_framing?: true;
  follow?: WireFollow;
  remove_follow?: true;
  aspect_ratio?: string;
  caption_style?: string;
  caption_placement?: number;
  captions_enabled?: boolean;
  word_colors?: WordColour[];
  word_text?: WordText[];
  word_hidden?: WordHidden[];
  word_timing?: WordTiming[];
  caption_boundaries?: CaptionBreak[];
  caption_highlights?: CaptionHighlight[];
  caption_look?: LookWire;
  overlays?: WireOverlay[];
  cover_ms?: number;
  music?: WireMusic;
  remove_music?: true;
  audio_layers?: WireLayer[];
  mix?: WireMix;
  speech_cleanup?: Cleanup;
  filler?: WireFiller;
  remove_filler?: true;
  markers?: WireMarker[];
  title?: string | null;
  description?: string | null;
  hashtags?: string[];
}

export interface ChangeEntry {
  /** The edit's name after "Undo" or "Redo" and in the history list. */
  describing: string;
  forward: WireChange;
  backward: WireChange;
}

// ---- edit commands

export type EditCommand =
  | { kind: "trim"; startMs: number; endMs: number }
  | { kind: "sequence"; clips: SequenceEntry[]; describing: string }
  | { kind: "media"; paths: string[]; clips: SequenceEntry[] | null }
  | { kind: "cut"; ranges: StartEnd[] }
  | { kind: "restoreCuts" }
  | { kind: "layout"; layout: string }
  | { kind: "aspectRatio"; aspectRatio: string }
  | { kind: "captionStyle"; style: string }
  | { kind: "captionPlacement"; placement: number }
  | { kind: "captionsEnabled"; enabled: boolean }
  | { kind: "colourWord"; phrase: number; word: number; color: string | null }
  | { kind: "correctWord"; phrase: number; word: number; text: string }
  | { kind: "overlays"; overlays: Overlay[]; describing: string }
  | { kind: "framing"; framing: ManualFraming | null; describing: string }
  | { kind: "follow"; following: FollowSection | null; fitTo?: StartEnd | null; describing: string }
  | { kind: "cover"; atMs: number }
  | { kind: "music"; path: string; gainDb: number; duck: boolean; fadeInMs: number; fadeOutMs: number }
  | { kind: "removeMusic" }
  | { kind: "audioLayers"; layers: SoundLayer[]; describing: string }
  | { kind: "audioMix"; mix: Mix }
  | { kind: "speechCleanup"; cleanup: Cleanup }
  | { kind: "filler"; filler: { path: string; fromMs: number } | null }
  | { kind: "markers"; markers: Marker[]; describing: string }
  | { kind: "hideWords"; words: CaptionWord[]; hidden: boolean }
  | { kind: "wordTiming"; word: CaptionWord; startShiftMs: number; endShiftMs: number }
  | { kind: "captionBoundary"; word: CaptionWord; to: BreakKind }
  | { kind: "captionHighlights"; highlights: CaptionHighlight[] }
  | { kind: "captionLook"; look: CaptionLook }
  | { kind: "wording"; title: string | null; description: string | null; hashtags: string[] }
  | { kind: "batch"; commands: EditCommand[]; describing: string };

// ---- rounding and the framing bounds

/** Nearest multiple of `step`, halves upward. */
export function roundTo(value: number, step = 1): number {
  const steps = Math.round(value / step);
  return step === 1 ? steps : Number((steps * step).toFixed(12));
}

const ms = (value: number) => Math.round(value);
const atLeastZero = (value: number) => Math.max(0, ms(value));

// Zoom and punch bounds of framing by hand; the engine holds them too.
export function clampZoom(zoom: number): number {
  return Math.min(4, Math.max(1, roundTo(zoom, 0.01)));
}

export function maxPunchForZoom(zoom: number): number {
  return Math.min(3, Math.floor((4 / clampZoom(zoom)) * 100 + 1e-9) / 100);
}

export function clampPunch(punch: number, zoom: number): number {
  const rounded = Number.isFinite(punch) ? roundTo(punch, 0.01) : 1;
  return Math.min(maxPunchForZoom(zoom), Math.max(1, rounded));
}

const rangeWire = (range: StartEnd): WireRange => ({ start_ms: ms(range.start), end_ms: ms(range.end) });

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// ---- wire forms of the document's records

export const NEUTRAL_COLOUR: ColourGrade = { exposure: 0, contrast: 1, saturation: 1, warmth: 0, look: null };

/** An index into `paths`; a path the list lacks stays a path, which the engine also reads. */
function mediaIndex(media: PieceMedia, paths: readonly string[]): PieceMedia {
  if (typeof media !== "string") return media;
  const index = paths.indexOf(media);
  return index < 0 ? media : index;
}

function audioWire(audio: PieceAudio, paths: readonly string[]): WireAudio {
  if (audio.kind !== "detached") return { kind: audio.kind };
  return {
    kind: "detached",
    media: mediaIndex(audio.media, paths),
    source_start_ms: ms(audio.sourceStartMs),
    source_end_ms: ms(audio.sourceEndMs),
    gain_db: audio.gainDb,
    fade_in_ms: ms(audio.fadeInMs),
    fade_out_ms: ms(audio.fadeOutMs),
  };
}

function framingWire(framing: PieceFraming): WireFraming {
  if (framing.kind !== "layout") return framing;
  const wire: WireFraming = { kind: "layout", layout: framing.layout };
  if (framing.boxes?.length)
    wire.boxes = framing.boxes.map((box) => {
      const out: WireBox = { x: roundTo(box.x, 1e-4), y: roundTo(box.y, 1e-4), zoom: roundTo(box.zoom, 0.01) };
      if (box.shape !== undefined) out.shape = roundTo(box.shape, 1e-4);
      return out;
    });
  return wire;
}

function colourWire(colour: ColourGrade): Partial<ColourGrade> | undefined {
  const changed: Partial<ColourGrade> = {};
  for (const grade of ["exposure", "contrast", "saturation", "warmth"] as const)
    if (colour[grade] !== NEUTRAL_COLOUR[grade]) changed[grade] = colour[grade];
  if (colour.look !== null) changed.look = colour.look;
  return Object.keys(changed).length ? changed : undefined;
}

export function sequenceClipWire(clip: SequenceEntry, paths: readonly string[]): WireSequenceClip {
  const wire: WireSequenceClip = {
    media: mediaIndex(clip.media, paths),
    source_start_ms: ms(clip.sourceStartMs),
    source_end_ms: ms(clip.sourceEndMs),
    audio: audioWire(clip.audio, paths),
    transition: clip.transition ?? null,
    framing: framingWire(clip.framing),
  };
  if (clip.speed !== 1) wire.speed = clip.speed;
  const colour = colourWire(clip.colour);
  if (colour) wire.colour = colour;
  return wire;
}

const isStillMotion = (motion: Overlay["motion"]) => motion.enter === "none" && motion.exit === "none";
const isWholePicture = (crop: Overlay["crop"]) => crop.x === 0.5 && crop.y === 0.5 && crop.zoom === 1;

export function overlayWire(overlay: Overlay): WireOverlay {
  const isText = overlay.kind === "text";
  const wire: WireOverlay = {
    kind: overlay.kind,
    path: overlay.path ?? "",
    text: overlay.text,
    size: overlay.size,
    color: overlay.color,
    area: overlay.area,
    from_ms: ms(overlay.fromMs),
    start_ms: ms(overlay.range.start),
    end_ms: ms(overlay.range.end),
    placement: overlay.placement,
    corner: overlay.corner,
    scale: overlay.scale,
    opacity: overlay.opacity,
    look: isText ? overlay.look : null,
  };
  if (!isStillMotion(overlay.motion)) wire.motion = overlay.motion;
  if (!isText && !isWholePicture(overlay.crop)) wire.crop = overlay.crop;
  if (overlay.kind === "video" && overlay.keepAudio) wire.keep_audio = true;
  if (!isText && overlay.framing) wire.framing = overlay.framing;
  return wire;
}

export function layerWire(layer: SoundLayer): WireLayer {
  const wire: WireLayer = {
    kind: layer.kind,
    path: layer.path,
    start_ms: ms(layer.range.start),
    end_ms: ms(layer.range.end),
    from_ms: ms(layer.fromMs),
    gain_db: layer.gainDb,
    fade_in_ms: ms(layer.fadeInMs),
    fade_out_ms: ms(layer.fadeOutMs),
    muted: layer.muted,
  };
  if (layer.envelope.length) wire.envelope = layer.envelope.map((point) => ({ at_ms: ms(point.atMs), gain_db: point.gainDb }));
  return wire;
}

export function musicWire(music: Pick<Music, "path" | "gainDb" | "ducking" | "fadeInMs" | "fadeOutMs">): WireMusic {
  return {
    path: music.path,
    gain_db: music.gainDb,
    duck: music.ducking,
    fade_in_ms: ms(music.fadeInMs),
    fade_out_ms: ms(music.fadeOutMs),
  };
}

export function fillerWire(filler: { path: string; fromMs: number }): WireFiller {
  return { path: filler.path, from_ms: atLeastZero(filler.fromMs) };
}

export function mixWire(mix: Mix): WireMix {
  const part = (group: keyof Mix) => ({ gain_db: mix[group].gainDb, muted: mix[group].muted });
  return { speech: part("speech"), voiceover: part("voiceover"), music: part("music"), effects: part("effects") };
}

export function markerWire(marker: Marker): WireMarker {
  const wire: WireMarker = {
    at_ms: atLeastZero(marker.atMs),
    duration_ms: atLeastZero(marker.durationMs),
    name: marker.name,
    description: marker.description,
    category: marker.category,
  };
  if (marker.notes.length)
    wire.notes = marker.notes.map((note) => ({ at_ms: atLeastZero(note.atMs), author: note.author, text: note.text }));
  if (marker.resolved) wire.resolved = true;
  return wire;
}

export function manualFramingWire(framing: ManualFraming): WireManualFraming {
  const zoom = clampZoom(framing.zoom);
  return {
    zoom,
    keyframes: framing.keyframes.map((key) => {
      const out: WireManualFraming["keyframes"][number] = {
        source_ms: ms(key.sourceMs),
        x: roundTo(key.x, 1e-4),
        y: roundTo(key.y, 1e-4),
      };
      const punch = clampPunch(key.punch, zoom);
      if (punch > 1) out.punch = punch;
      return out;
    }),
  };
}

export function followWire(follow: FollowSection): WireFollow {
  const fraction = (value: number) => roundTo(value, 1e-6);
  const anchorWire = (anchor: FollowSection["targets"][number]["anchors"][number]): WireFollowAnchor => ({
    source_ms: ms(anchor.sourceMs),
    x: fraction(anchor.area.x),
    y: fraction(anchor.area.y),
    width: fraction(anchor.area.width),
    height: fraction(anchor.area.height),
    ...(anchor.corrected ? { corrected: true as const } : {}),
  });
  return {
    targets: follow.targets.map((target) => {
      const label = target.label?.trim();
      const anchors = [...target.anchors].sort((a, b) => a.sourceMs - b.sourceMs).map(anchorWire);
      return { id: target.id, ...(label ? { label } : {}), kind: target.kind, anchors, track: target.track };
    }),
    range: rangeWire(follow.range),
    style: follow.style,
    ...(follow.padding > 0 ? { padding: follow.padding } : {}),
    group: follow.group,
    ...(follow.priority ? { priority: follow.priority } : {}),
    ...(follow.showMarker ? { show_marker: true as const } : {}),
  };
}

// ---- the view's timeline

export const mediaPaths = (view: ClipDocument) => view.media.map((entry: MediaEntry) => entry.path);

export const viewCuts = (view: ClipDocument): StartEnd[] => view.edit.removals.map((removal) => removal.range);

export const viewSpan = (view: ClipDocument): StartEnd => ({ start: view.source.spanStartMs, end: view.source.spanEndMs });

function recordingClip(
  id: string,
  source: StartEnd,
  timeline: StartEnd,
  framing: PieceFraming = { kind: "auto" },
): SequenceEntry {
  return {
    id,
    media: null,
    sourceStartMs: source.start,
    sourceEndMs: source.end,
    timelineStartMs: timeline.start,
    timelineEndMs: timeline.end,
    audio: { kind: "linked" },
    framing,
    transition: null,
    speed: 1,
    colour: NEUTRAL_COLOUR,
  };
}

/** The sequence clips, or the recording clips that the segments (else the span) stand for. */
export function viewSequence(view: ClipDocument): SequenceEntry[] {
  if (view.sequence.length) return view.sequence;
  const { segments } = view.edit;
  if (segments.length) return segments.map((segment, i) => recordingClip(`clip-${i}`, segment.source, segment.output));
  const span = viewSpan(view);
  return [recordingClip("clip-0", span, { start: 0, end: span.end - span.start })];
}

/** What of `range` the cuts leave, in order. */
export function uncutParts(range: StartEnd, cuts: readonly StartEnd[]): StartEnd[] {
  const parts: StartEnd[] = [];
  let at = range.start;
  for (const cut of [...cuts].sort((a, b) => a.start - b.start)) {
    if (cut.start >= range.end) break;
    if (cut.end <= cut.start || cut.end <= at) continue;
    if (cut.start > at) parts.push({ start: at, end: cut.start });
    at = cut.end;
  }
  if (at < range.end) parts.push({ start: at, end: range.end });
  return parts;
}

const roundedRange = (range: StartEnd): StartEnd => ({ start: ms(range.start), end: ms(range.end) });

/** Pieces in another order, other files, or segments that the cuts alone would not give. */
export function isBuiltFromPieces(view: ClipDocument): boolean {
  if (view.sequence.length) return true;
  const expected = uncutParts(viewSpan(view), viewCuts(view)).map(roundedRange);
  const segments = view.edit.segments.map((segment) => roundedRange(segment.source));
  return !same(segments, expected);
}

const SHORTEST_PIECE_MS = 40;

// Parts of `ranges` outside every one of `away`.
function subtract(ranges: readonly StartEnd[], away: readonly StartEnd[]): StartEnd[] {
  return ranges.flatMap((range) => uncutParts(range, away));
}

/**
 * The pieces after cutting `cuts` out of the recording and putting back what `oldCuts` took out
 * and no piece covers; null when that changes nothing or leaves nothing.
 */
export function piecesAfterCuts(
  view: ClipDocument,
  cuts: readonly StartEnd[],
  oldCuts: readonly StartEnd[],
): SequenceEntry[] | null {
  const present = viewSequence(view);
  const clips: SequenceEntry[] = [];
  for (const clip of present) {
    if (clip.media !== null) {
      clips.push(clip);
      continue;
    }
    const own = { start: clip.sourceStartMs, end: clip.sourceEndMs };
    const parts = uncutParts(own, cuts);
    if (parts.length === 1 && parts[0].start === own.start && parts[0].end === own.end) {
      clips.push(clip);
      continue;
    }
    parts
      .filter((part) => part.end - part.start >= SHORTEST_PIECE_MS)
      .forEach((part, i) =>
        clips.push({
          ...clip,
          id: i === 0 ? clip.id : `${clip.id}-${i + 1}`,
          transition: i === 0 ? clip.transition : null,
          sourceStartMs: part.start,
          sourceEndMs: part.end,
        }),
      );
  }
  const span = viewSpan(view);
  const covered = () =>
    clips.filter((clip) => clip.media === null).map((clip) => ({ start: clip.sourceStartMs, end: clip.sourceEndMs }));
  const stretches = subtract(subtract(subtract([span], uncutParts(span, oldCuts)), cuts), covered()).filter(
    (stretch) => stretch.end - stretch.start >= SHORTEST_PIECE_MS,
  );
  for (const stretch of stretches) {
    const recording = clips.filter((clip) => clip.media === null);
    const before = recording.find((clip) => ms(clip.sourceEndMs) === ms(stretch.start));
    const after = recording.find((clip) => ms(clip.sourceStartMs) === ms(stretch.end));
    if (before) {
      clips[clips.indexOf(before)] = { ...before, sourceEndMs: stretch.end };
    } else if (after) {
      clips[clips.indexOf(after)] = { ...after, sourceStartMs: stretch.start };
    } else {
      const earlier = recording.filter((clip) => clip.sourceEndMs <= stretch.start);
      const last = earlier.reduce<SequenceEntry | undefined>(
        (best, clip) => (!best || clip.sourceEndMs >= best.sourceEndMs ? clip : best),
        undefined,
      );
      const restored = recordingClip(`restored-${ms(stretch.start)}`, stretch, stretch, last?.framing);
      clips.splice(last ? clips.indexOf(last) + 1 : 0, 0, restored);
    }
  }
  if (!clips.length) return null;
  const paths = mediaPaths(view);
  return sequencesEqual(clips, present, paths) ? null : clips;
}

export function sequenceWire(clips: readonly SequenceEntry[], paths: readonly string[]): WireSequenceClip[] {
  return clips.map((clip) => sequenceClipWire(clip, paths));
}

function sequencesEqual(a: readonly SequenceEntry[], b: readonly SequenceEntry[], paths: readonly string[]): boolean {
  return same(sequenceWire(a, paths), sequenceWire(b, paths));
}

// ---- words

const wordKey = (word: CaptionWord) => ms(word.sourceRange.start);

function wordByKey(view: ClipDocument, key: number): CaptionWord | undefined {
  for (const phrase of view.captions.phrases) for (const word of phrase.words) if (wordKey(word) === key) return word;
  return undefined;
}

const bareText = (text: string) => text.replace(/^[^\p{L}\p{N}]+|[^\p{L}\p{N}]+$/gu, "").toLowerCase();

/** The colour the highlights give a word's text, if any. */
export function highlightColour(text: string, highlights: readonly CaptionHighlight[]): string | null {
  const bare = bareText(text);
  return highlights.find((highlight) => bareText(highlight.text) === bare)?.color ?? null;
}

/** A word's colour, unless it is only the one its highlight gives it. */
export function ownColour(word: CaptionWord, highlights: readonly CaptionHighlight[]): string | null {
  if (word.color === null) return null;
  const highlighted = highlightColour(word.text, highlights);
  return highlighted !== null && highlighted.toLowerCase() === word.color.toLowerCase() ? null : word.color;
}

// ---- compiling

const entry = (describing: string, forward: WireChange, backward: WireChange): ChangeEntry => ({ describing, forward, backward });

function cutsBackward(view: ClipDocument): WireChange {
  const cuts = viewCuts(view);
  return cuts.length ? { cuts: cuts.map(rangeWire) } : { restore_cuts: true };
}

function compileCut(view: ClipDocument, ranges: readonly StartEnd[] | null): ChangeEntry | null {
  const restoring = ranges === null;
  const describing = restoring ? "restoring" : "cutting";
  const present = viewCuts(view);
  const cuts = (ranges ?? []).map(roundedRange);
  if (isBuiltFromPieces(view)) {
    const span = viewSpan(view);
    const clips = piecesAfterCuts(view, cuts, restoring ? [span] : present);
    if (!clips) return null;
    const paths = mediaPaths(view);
    return entry(describing, { sequence: sequenceWire(clips, paths) }, { sequence: sequenceWire(viewSequence(view), paths) });
  }
  if (restoring) return present.length ? entry(describing, { restore_cuts: true }, cutsBackward(view)) : null;
  if (same(cuts, present.map(roundedRange)) || !uncutParts(viewSpan(view), cuts).length) return null;
  return entry(describing, { cuts: cuts.map(rangeWire) }, cutsBackward(view));
}

function followOrFraming(view: ClipDocument, fallback: WireChange): WireChange {
  if (view.frame.manual) return { framing: manualFramingWire(view.frame.manual) };
  if (view.follow) return { follow: followWire(view.follow) };
  return fallback;
}

function compileWordList<T>(view: ClipDocument, words: readonly CaptionWord[], make: (word: CaptionWord) => T | null): T[] {
  const seen = new Set<number>();
  const out: T[] = [];
  for (const word of words) {
    const key = wordKey(word);
    const present = wordByKey(view, key);
    if (seen.has(key) || !present) continue;
    seen.add(key);
    const item = make(present);
    if (item !== null) out.push(item);
  }
  return out;
}

/** The change an edit makes to the view, with its undo; null when it changes nothing. */
export function compileChange(command: EditCommand, view: ClipDocument): ChangeEntry | null {
  switch (command.kind) {
    case "trim": {
      const span = rangeWire(viewSpan(view));
      const wanted = rangeWire({ start: command.startMs, end: command.endMs });
      return same(wanted, span) ? null : entry("trimming", { ...wanted }, { ...span });
    }
    case "sequence": {
      const paths = mediaPaths(view);
      const present = viewSequence(view);
      if (sequencesEqual(command.clips, present, paths)) return null;
      return entry(
        command.describing,
        { sequence: sequenceWire(command.clips, paths) },
        { sequence: sequenceWire(present, paths) },
      );
    }
    case "media": {
      const paths = mediaPaths(view);
      if (command.clips === null && same(command.paths, paths)) return null;
      const forward: WireChange = { media: [...command.paths] };
      const backward: WireChange = { media: paths };
      if (command.clips) {
        forward.sequence = sequenceWire(command.clips, command.paths);
        backward.sequence = sequenceWire(viewSequence(view), paths);
      }
      return entry("adding a file", forward, backward);
    }
    case "cut":
      return compileCut(view, command.ranges);
    case "restoreCuts":
      return compileCut(view, null);
    case "layout": {
      const { frame, follow } = view;
      if (!frame.manual && !follow && frame.layout === command.layout) return null;
      const backward: WireChange = follow
        ? { layout: follow.automatic, follow: followWire(follow) }
        : frame.manual
          ? { layout: frame.manual.automatic, framing: manualFramingWire(frame.manual) }
          : { layout: frame.layout };
      return entry("reframing", { layout: command.layout }, backward);
    }
    case "aspectRatio":
      if (command.aspectRatio === view.frame.aspectRatio) return null;
      return entry("reshaping", { aspect_ratio: command.aspectRatio }, { aspect_ratio: view.frame.aspectRatio });
    case "captionStyle": {
      const present = view.captions.style;
      if (present === null || present === command.style) return null;
      return entry("restyling", { caption_style: command.style }, { caption_style: present });
    }
    case "captionPlacement": {
      const present = view.captions.placement;
      if (present === command.placement) return null;
      return entry("moving the captions", { caption_placement: command.placement }, { caption_placement: present ?? 0.72 });
    }
    case "captionsEnabled":
      if (command.enabled === view.captions.enabled) return null;
      return entry("changing the captions", { captions_enabled: command.enabled }, { captions_enabled: view.captions.enabled });
    case "colourWord": {
      const word = view.captions.phrases[command.phrase]?.words[command.word];
      if (!word) return null;
      const own = ownColour(word, view.captions.highlights);
      if (own === command.color) return null;
      const { phrase, word: index } = command;
      return entry(
        "colouring a word",
        { word_colors: [{ phrase, word: index, color: command.color }] },
        { word_colors: [{ phrase, word: index, color: own }] },
      );
    }
    case "correctWord": {
      const word = view.captions.phrases[command.phrase]?.words[command.word];
      if (!word || word.text === command.text) return null;
      const { phrase, word: index } = command;
      return entry(
        "correcting a word",
        { word_text: [{ phrase, word: index, text: command.text }] },
        { word_text: [{ phrase, word: index, text: word.text }] },
      );
    }
    case "overlays": {
      const wanted = command.overlays.map(overlayWire);
      const present = view.overlays.map(overlayWire);
      return same(wanted, present) ? null : entry(command.describing, { overlays: wanted }, { overlays: present });
    }
    case "framing": {
      const wanted = command.framing && manualFramingWire(command.framing);
      const present = view.frame.manual && manualFramingWire(view.frame.manual);
      if (!view.follow && same(wanted, present)) return null;
      return entry(
        command.describing,
        wanted ? { framing: wanted } : { restore_framing: true },
        followOrFraming(view, { restore_framing: true }),
      );
    }
    case "follow": {
      const wanted = command.following && followWire(command.following);
      const present = view.follow && followWire(view.follow);
      const span = rangeWire(viewSpan(view));
      const fit = command.fitTo && !view.sequence.length ? rangeWire(command.fitTo) : null;
      const fitted = fit && !same(fit, span) ? fit : null;
      if (same(wanted, present) && !fitted) return null;
      const forward: WireChange = wanted ? { follow: wanted } : { remove_follow: true };
      const backward: WireChange = present ? { follow: present } : followOrFraming(view, { remove_follow: true });
      if (fitted) {
        Object.assign(forward, fitted);
        Object.assign(backward, span);
      }
      return entry(command.describing, forward, backward);
    }
    case "cover": {
      const present = ms(view.cover?.atMs ?? 0);
      const wanted = ms(command.atMs);
      return wanted === present ? null : entry("choosing a still", { cover_ms: wanted }, { cover_ms: present });
    }
    case "music": {
      const wanted = musicWire({ ...command, ducking: command.duck });
      const present = view.audio.music && musicWire(view.audio.music);
      if (present && same(present, wanted)) return null;
      return entry(
        present ? "changing the music" : "adding music",
        { music: wanted },
        present ? { music: present } : { remove_music: true },
      );
    }
    case "removeMusic": {
      const music = view.audio.music;
      if (!music) return null;
      return entry(
        "removing the music",
        { remove_music: true },
        { music: { path: music.path, gain_db: music.gainDb, duck: music.ducking } },
      );
    }
    case "audioLayers": {
      const wanted = command.layers.map(layerWire);
      const present = view.audio.layers.map(layerWire);
      return same(wanted, present) ? null : entry(command.describing, { audio_layers: wanted }, { audio_layers: present });
    }
    case "audioMix": {
      const wanted = mixWire(command.mix);
      const present = mixWire(view.audio.mix);
      return same(wanted, present) ? null : entry("changing the mix", { mix: wanted }, { mix: present });
    }
    case "speechCleanup": {
      if (same(command.cleanup, view.audio.cleanup)) return null;
      return entry(
        "cleaning up the speech",
        { speech_cleanup: { ...command.cleanup } },
        { speech_cleanup: { ...view.audio.cleanup } },
      );
    }
    case "filler": {
      const present = view.frame.filler && fillerWire(view.frame.filler);
      const backward: WireChange = present ? { filler: present } : { remove_filler: true };
      if (!command.filler) return present ? entry("taking the video below away", { remove_filler: true }, backward) : null;
      const wanted = fillerWire(command.filler);
      if (present && same(present, wanted)) return null;
      const describing = !present
        ? "putting a video below"
        : present.path === wanted.path
          ? "moving where the video below starts"
          : "changing the video below";
      return entry(describing, { filler: wanted }, backward);
    }
    case "markers": {
      const wanted = command.markers.map(markerWire);
      const present = view.markers.map(markerWire);
      return same(wanted, present) ? null : entry(command.describing, { markers: wanted }, { markers: present });
    }
    case "hideWords": {
      const changing = compileWordList(view, command.words, (word) => (word.hidden === command.hidden ? null : word));
      if (!changing.length) return null;
      const listed = (hidden: (word: CaptionWord) => boolean) =>
        changing.map((word) => ({ source_start_ms: wordKey(word), hidden: hidden(word) }));
      return entry(
        command.hidden ? "taking words out of the captions" : "putting words back in the captions",
        { word_hidden: listed(() => command.hidden) },
        { word_hidden: listed((word) => word.hidden) },
      );
    }
    case "wordTiming": {
      const key = wordKey(command.word);
      const word = wordByKey(view, key);
      if (!word) return null;
      const wanted = { start: ms(command.startShiftMs), end: ms(command.endShiftMs) };
      const present = { start: word.shift?.startMs ?? 0, end: word.shift?.endMs ?? 0 };
      if (same(wanted, present)) return null;
      const timing = (shift: { start: number; end: number }): WireChange => ({
        word_timing: [{ source_start_ms: key, start_shift_ms: shift.start, end_shift_ms: shift.end }],
      });
      return entry(
        wanted.start === 0 && wanted.end === 0 ? "resetting a word’s timing" : "retiming a word",
        timing(wanted),
        timing(present),
      );
    }
    case "captionBoundary": {
      const key = wordKey(command.word);
      const present = (view.captions.boundaries.find((boundary) => boundary.sourceStartMs === key)?.kind ?? "auto") as BreakKind;
      if (present === command.to) return null;
      const describing = { split: "splitting a caption", join: "joining captions", auto: "resetting a caption break" }[
        command.to
      ];
      return entry(
        describing,
        { caption_boundaries: [{ source_start_ms: key, kind: command.to }] },
        { caption_boundaries: [{ source_start_ms: key, kind: present }] },
      );
    }
    case "captionHighlights": {
      const wanted = command.highlights.map((highlight) => ({ text: highlight.text.trim(), color: highlight.color }));
      const present = view.captions.highlights.map((highlight) => ({ text: highlight.text, color: highlight.color }));
      return same(wanted, present)
        ? null
        : entry("changing the highlighted words", { caption_highlights: wanted }, { caption_highlights: present });
    }
    case "captionLook": {
      const wanted = lookToWire(command.look);
      const present = lookToWire(view.captions.look);
      return same(wanted, present) ? null : entry("restyling the captions", { caption_look: wanted }, { caption_look: present });
    }
    case "wording": {
      const { clip } = view;
      if (
        command.title === clip.title &&
        command.description === clip.description &&
        command.hashtags.join(" ") === clip.hashtags.join(" ")
      )
        return null;
      return entry(
        "renaming",
        { title: command.title, description: command.description, hashtags: [...command.hashtags] },
        { title: clip.title, description: clip.description, hashtags: [...clip.hashtags] },
      );
    }
    case "batch": {
      const parts = command.commands
        .map((inner) => compileChange(inner, view))
        .filter((part): part is ChangeEntry => part !== null);
      if (!parts.length) return null;
      return entry(
        command.describing,
        parts.map((part) => part.forward).reduce(mergeChanges),
        parts.map((part) => part.backward).reduce(mergeChanges),
      );
    }
  }
}

// ---- merging

type Keyed = "word_colors" | "word_text" | "word_hidden" | "word_timing" | "caption_boundaries";

const byWord = (item: { phrase: number; word: number }) => `${item.phrase}:${item.word}`;
const byStart = (item: { source_start_ms: number }) => String(item.source_start_ms);

const KEYED_LISTS: [Keyed, (item: never) => string][] = [
  ["word_colors", byWord],
  ["word_text", byWord],
  ["word_hidden", byStart],
  ["word_timing", byStart],
  ["caption_boundaries", byStart],
];

function dropIf(change: WireChange, condition: boolean, ...members: (keyof WireChange)[]) {
  if (condition) for (const member of members) delete change[member];
}

/** One change with the effect of `earlier` followed by `later`. */
export function mergeChanges(earlier: WireChange, later: WireChange): WireChange {
  const merged: WireChange = { ...earlier, ...later };
  const has = (member: keyof WireChange) => member in later;
  dropIf(merged, later.restore_cuts === true, "cuts");
  dropIf(merged, has("cuts"), "restore_cuts");
  dropIf(merged, (later.restore_framing === true || has("layout")) && !has("framing"), "framing");
  dropIf(merged, has("framing"), "restore_framing");
  dropIf(merged, later.remove_follow === true, "follow");
  dropIf(merged, has("follow"), "remove_follow", "framing", "restore_framing");
  dropIf(merged, !has("follow") && (has("layout") || has("framing") || later.restore_framing === true), "follow");
  dropIf(merged, later.remove_filler === true, "filler");
  dropIf(merged, has("filler"), "remove_filler");
  dropIf(merged, later.remove_music === true, "music");
  dropIf(merged, has("music"), "remove_music");
  dropIf(merged, !has("sequence") && (later.restore_cuts === true || has("cuts")), "sequence");
  dropIf(merged, has("sequence"), "cuts", "restore_cuts");
  for (const [member, key] of KEYED_LISTS) {
    const before = (earlier[member] ?? []) as never[];
    const after = (later[member] ?? []) as never[];
    const named = new Set(after.map(key));
    const joined = [...before.filter((item) => !named.has(key(item))), ...after];
    if (joined.length) Object.assign(merged, { [member]: joined });
    else delete merged[member];
  }
  return merged;
}

// ---- naming and effects

const CHANGE_NAMES: Partial<Record<keyof WireChange, string>> = {
  cuts: "cuts",
  restore_cuts: "cuts put back",
  sequence: "the timeline",
  overlays: "what is over the picture",
  audio_layers: "the sound laid over it",
  markers: "markers",
  framing: "the framing",
  follow: "what the framing follows",
  remove_follow: "what the framing follows",
  caption_look: "how the captions look",
  caption_style: "the caption template",
  title: "the wording",
  mix: "the mix",
};

/** What a change touches, for messages about it. */
export function describeChange(change: WireChange): string {
  const names = [...new Set(Object.keys(change).flatMap((member) => CHANGE_NAMES[member as keyof WireChange] ?? []))];
  if (!names.length) return "changes";
  if (names.length === 1) return names[0];
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

const NO_RENDER = new Set<string>(["title", "description", "hashtags", "cover_ms", "media", "markers"]);

export function changeNeedsRender(change: WireChange): boolean {
  return Object.keys(change).some((member) => !NO_RENDER.has(member));
}

const DERIVED = new Set<string>([
  "start_ms",
  "end_ms",
  "cuts",
  "restore_cuts",
  "aspect_ratio",
  "layout",
  "caption_style",
  "sequence",
  "word_timing",
  "caption_boundaries",
  "caption_highlights",
  "caption_look",
  "framing",
  "restore_framing",
  "follow",
  "remove_follow",
  "filler",
  "remove_filler",
]);

/** Whether the engine works parts of the view out again once the change lands. */
export function changeDerivesView(change: WireChange | null | undefined): boolean {
  return !!change && Object.keys(change).some((member) => DERIVED.has(member));
}
