// The editor's audio model: the gains the preview mixer plays and the values the
// audio panel's and the timeline's handles produce.
import type { EditCommand } from "./change";
import type { StartEnd } from "./document";
import type { AudioSection, EnvelopePoint, Mix, Music, SoundLayer, Waveform } from "./document-layers";
import type { SequenceEntry } from "./document-frame";
import { layNewSoundLayer } from "./sound-layer";
import { clamp, snapToFrame } from "./timecode";
import { rangeKeepingLength } from "./placing";

export type MixTrack = keyof Mix;

export const ENVELOPE_POINT_LIMIT = 64;
const ENVELOPE_STORED_DB = { min: -60, max: 12 };
const ENVELOPE_SLIDER_DB = { min: -30, max: 6 };
const LONGEST_FADE_MS = 10_000;
const DUCK_DB = -12;
const DUCK_ABOVE_SPEECH_DB = -35;
/** How long a new layer lasts when its media gives no length. */
export const NEW_LAYER_MS = 5000;

export const dbToGain = (db: number) => 10 ** (db / 20);

/** One frame in ms, or 1 ms without a frame rate. */
export const frameLengthMs = (frameRate: number | null) => (frameRate && frameRate > 0 ? 1000 / frameRate : 1);

export function fadeFactor(range: StartEnd, fadeInMs: number, fadeOutMs: number, t: number): number {
  if (t < range.start || t >= range.end) return 0;
  const fadeIn = fadeInMs > 0 ? Math.min(1, (t - range.start) / fadeInMs) : 1;
  const fadeOut = fadeOutMs > 0 ? Math.min(1, (range.end - t) / fadeOutMs) : 1;
  return Math.min(fadeIn, fadeOut);
}

/** Where in its file a layer is at output time t, or null when it is not heard then. */
export function layerFileTime(layer: Pick<SoundLayer, "range" | "fromMs">, t: number): number | null {
  if (t < layer.range.start || t >= layer.range.end) return null;
  return layer.fromMs + (t - layer.range.start);
}

/** The output time at which a layer plays file time f, or null outside the part it plays. */
export function layerOutputTime(layer: Pick<SoundLayer, "range" | "fromMs">, f: number): number | null {
  const length = layer.range.end - layer.range.start;
  if (f < layer.fromMs || f >= layer.fromMs + length) return null;
  return layer.range.start + (f - layer.fromMs);
}

export function normaliseEnvelope(points: readonly EnvelopePoint[]): EnvelopePoint[] {
  const kept: EnvelopePoint[] = [];
  for (const point of points) {
    const clamped = { atMs: point.atMs, gainDb: clamp(point.gainDb, ENVELOPE_STORED_DB.min, ENVELOPE_STORED_DB.max) };
    const same = kept.findIndex((earlier) => earlier.atMs === point.atMs);
    if (same >= 0) kept[same] = clamped;
    else kept.push(clamped);
  }
  return kept.sort((a, b) => a.atMs - b.atMs).slice(0, ENVELOPE_POINT_LIMIT);
}

export function envelopeDbAt(layer: Pick<SoundLayer, "range" | "fromMs" | "envelope">, t: number): number {
  const f = layerFileTime(layer, t);
  const points = normaliseEnvelope(layer.envelope);
  if (f === null || points.length === 0) return 0;
  if (f <= points[0].atMs) return points[0].gainDb;
  const last = points[points.length - 1];
  if (f >= last.atMs) return last.gainDb;
  const after = points.findIndex((point) => point.atMs >= f);
  const before = points[after - 1];
  const next = points[after];
  if (next.atMs === before.atMs) return next.gainDb;
  return before.gainDb + ((next.gainDb - before.gainDb) * (f - before.atMs)) / (next.atMs - before.atMs);
}

/** The mixer track a layer of this kind plays on. */
export function trackOfLayer(kind: string): Exclude<MixTrack, "speech"> {
  if (kind === "music") return "music";
  if (kind === "effect") return "effects";
  return "voiceover";
}

export function layerGainAt(layer: SoundLayer, mix: Mix, t: number): number {
  const track = mix[trackOfLayer(layer.kind)];
  if (layer.muted || track.muted) return 0;
  return (
    dbToGain(layer.gainDb + track.gainDb) *
    dbToGain(envelopeDbAt(layer, t)) *
    fadeFactor(layer.range, layer.fadeInMs, layer.fadeOutMs, t)
  );
}

/** The bed's gain at t; speechDb is the recording's speech level heard then, null when unknown. */
export function musicBedGainAt(
  music: Pick<Music, "gainDb" | "ducking" | "fadeInMs" | "fadeOutMs">,
  mix: Mix,
  t: number,
  clipLengthMs: number,
  speechDb: number | null,
): number {
  if (mix.music.muted) return 0;
  const duck = music.ducking && speechDb !== null && speechDb > DUCK_ABOVE_SPEECH_DB ? DUCK_DB : 0;
  return (
    dbToGain(music.gainDb + mix.music.gainDb + duck) *
    fadeFactor({ start: 0, end: clipLengthMs }, music.fadeInMs, music.fadeOutMs, t)
  );
}

/** The gain of the recording's own sound while `piece` plays (null: no piece at t). */
export function speechGainAt(
  audio: Pick<AudioSection, "speechGainDb" | "mix">,
  piece: Pick<SequenceEntry, "audio"> | null,
): number {
  if (!piece || piece.audio.kind !== "linked" || audio.mix.speech.muted) return 0;
  return dbToGain(audio.speechGainDb + audio.mix.speech.gainDb);
}

/** The finest speech levels the document has, or null when there are none to read. */
export function speechLevels(waveform: Waveform | null): { windowMs: number; levelsDb: (number | null)[] } | null {
  const levels = waveform ? (waveform.detail ?? waveform) : null;
  if (!levels?.windowMs || levels.windowMs <= 0) return null;
  return { windowMs: levels.windowMs, levelsDb: levels.levelsDb };
}

/** The speech level at a source time (relative to the span's start), null when unknown. */
export function speechLevelAt(waveform: Waveform | null, sourceMs: number): number | null {
  const levels = speechLevels(waveform);
  if (!levels || sourceMs < 0) return null;
  return levels.levelsDb[Math.floor(sourceMs / levels.windowMs)] ?? null;
}

/** A volume point's gain as its slider holds it: half-dB steps within -30..6 dB. */
export function envelopeSliderDb(db: number): number {
  const stepped = clamp(Math.round(db * 2) / 2, ENVELOPE_SLIDER_DB.min, ENVELOPE_SLIDER_DB.max);
  // A negative zero would read "-0.0 dB".
  return Object.is(stepped, -0) ? 0 : stepped;
}

/** A level as the panel and the timeline write it: "+" before a positive one, one decimal. */
export const signedDbText = (db: number) => `${db > 0 ? "+" : ""}${db.toFixed(1)} dB`;

export type FadeEdge = "in" | "out";

export function dragLayerFade<L extends Pick<SoundLayer, "range" | "fadeInMs" | "fadeOutMs">>(
  layer: L,
  edge: FadeEdge,
  deltaMs: number,
): L {
  const length = layer.range.end - layer.range.start;
  if (edge === "in") {
    const fadeInMs = Math.round(clamp(layer.fadeInMs + deltaMs, 0, Math.min(LONGEST_FADE_MS, length - layer.fadeOutMs)));
    return { ...layer, fadeInMs };
  }
  const fadeOutMs = Math.round(clamp(layer.fadeOutMs - deltaMs, 0, Math.min(LONGEST_FADE_MS, length - layer.fadeInMs)));
  return { ...layer, fadeOutMs };
}

/** A volume point moved by a step; the envelope is kept as it is for a missing index. */
export function nudgeEnvelopePoint<L extends Pick<SoundLayer, "envelope">>(layer: L, index: number, deltaDb: number): L {
  const point = layer.envelope[index];
  if (!point) return layer;
  const gainDb = envelopeSliderDb(point.gainDb + deltaDb);
  const envelope = layer.envelope.map((each, i) => (i === index ? { ...each, gainDb } : each));
  return { ...layer, envelope };
}

export const ENVELOPE_FULL = "A sound carries at most 64 points.";
export const PLAYHEAD_NOT_OVER_LAYER = "Move the playhead over this sound first.";

/** "Add a point here": the envelope with a point at the playhead holding the level heard there. */
export function envelopeWithPointAt(
  layer: Pick<SoundLayer, "range" | "fromMs" | "envelope">,
  playheadMs: number,
): { envelope: EnvelopePoint[] } | { reason: string } {
  const fileMs = layerFileTime(layer, playheadMs);
  if (fileMs === null) return { reason: PLAYHEAD_NOT_OVER_LAYER };
  if (normaliseEnvelope(layer.envelope).length >= ENVELOPE_POINT_LIMIT) return { reason: ENVELOPE_FULL };
  const gainDb = Math.round(envelopeDbAt(layer, playheadMs) * 10) / 10;
  return { envelope: normaliseEnvelope([...layer.envelope, { atMs: Math.round(fileMs), gainDb }]) };
}

export type PickedSound = Pick<SoundLayer, "path" | "url"> & { durationMs: number | null };

/**
 * A new layer of the media: from the given start (else the playhead) for the media's length, moved
 * earlier when it would pass the clip's end so it keeps that length; a shorter clip is covered whole.
 */
export function addAudioLayer(
  layers: readonly SoundLayer[],
  media: PickedSound,
  kind: string,
  at: { playheadMs: number; clipLengthMs: number; range?: StartEnd },
): { edit: EditCommand; layer: SoundLayer } {
  const wanted = at.range?.start ?? at.playheadMs;
  const mediaMs = media.durationMs ?? NEW_LAYER_MS;
  const length = Math.max(0, Math.min(at.range?.end ?? wanted + mediaMs, wanted + mediaMs) - wanted);
  return layNewSoundLayer(layers, kind, media, rangeKeepingLength(wanted, length, at.clipLengthMs));
}

/** The layer list with one layer replaced, run under `describing`. */
export function layersWith(layers: readonly SoundLayer[], index: number, layer: SoundLayer, describing: string): EditCommand {
  return { kind: "audioLayers", layers: layers.map((each, i) => (i === index ? layer : each)), describing };
}

export type LayerTimeField = "start" | "end";

/**
 * "Heard from" or "Until" left with a readable time (null: unreadable): held to the clip, on the
 * frame grid; a range shorter than one frame, or no change, gives nothing.
 */
export function retimeLayer(
  layers: readonly SoundLayer[],
  index: number,
  field: LayerTimeField,
  valueMs: number | null,
  at: { frameRate: number | null; clipLengthMs: number },
): EditCommand | null {
  const layer = layers[index];
  const range = layer && retimedRange(layer.range, field, valueMs, at);
  return range ? layersWith(layers, index, { ...layer, range }, "retiming a take") : null;
}

/** One end of a stretch of the clip moved to a typed time, or null when that changes nothing or leaves under a frame. */
export function retimedRange(
  before: StartEnd,
  field: LayerTimeField,
  valueMs: number | null,
  at: { frameRate: number | null; clipLengthMs: number },
): StartEnd | null {
  if (valueMs === null) return null;
  const snapped = snapToFrame(clamp(valueMs, 0, at.clipLengthMs), at.frameRate);
  const range = field === "start" ? { start: snapped, end: before.end } : { start: before.start, end: snapped };
  if (range.end - range.start < frameLengthMs(at.frameRate)) return null;
  return range.start === before.start && range.end === before.end ? null : range;
}

/** "Starts in the file at" left with a readable time that differs from where it starts now. */
export function trimLayerStart(layers: readonly SoundLayer[], index: number, valueMs: number | null): EditCommand | null {
  const layer = layers[index];
  if (!layer || valueMs === null || valueMs === layer.fromMs) return null;
  return layersWith(layers, index, { ...layer, fromMs: Math.max(0, valueMs) }, "trimming a take");
}

/** Where a volume point sits on the clip, or why it is not heard. */
export function envelopePointPlace(
  layer: Pick<SoundLayer, "range" | "fromMs">,
  point: EnvelopePoint,
): number | "Before it starts" | "After it ends" {
  const outputMs = layer.range.start + (point.atMs - layer.fromMs);
  if (outputMs < layer.range.start) return "Before it starts";
  if (outputMs > layer.range.end) return "After it ends";
  return outputMs;
}

const NEW_BED = { gainDb: -18, ducking: true, fadeInMs: 500, fadeOutMs: 800 };

/** A music change laid over the present bed (or a new bed's settings); nothing without a file. */
export function musicChange(
  music: Pick<Music, "path" | "gainDb" | "ducking" | "fadeInMs" | "fadeOutMs"> | null,
  change: Partial<Pick<Music, "path" | "gainDb" | "ducking" | "fadeInMs" | "fadeOutMs">>,
): EditCommand | null {
  const bed = { ...NEW_BED, path: "", ...music, ...change };
  if (!bed.path) return null;
  return {
    kind: "music",
    path: bed.path,
    gainDb: bed.gainDb,
    duck: bed.ducking,
    fadeInMs: bed.fadeInMs,
    fadeOutMs: bed.fadeOutMs,
  };
}

const METER_FLOOR_DB = -48;
const METER_FALL = 0.86;
const METER_WARNING = 42 / 48;

/** The level meter after one animation frame: it jumps up to the preview's loudness and falls back slowly. */
export function meterReading(samples: ArrayLike<number>, shown: number): { shown: number; warning: boolean } {
  let sum = 0;
  for (let i = 0; i < samples.length; i += 1) sum += samples[i] * samples[i];
  const rms = samples.length > 0 ? Math.sqrt(sum / samples.length) : 0;
  const level = 20 * Math.log10(rms + 1e-9);
  const scaled = clamp((level - METER_FLOOR_DB) / -METER_FLOOR_DB, 0, 1);
  const next = Math.round(Math.max(scaled, shown * METER_FALL) * 100) / 100;
  return { shown: next, warning: next > METER_WARNING };
}
