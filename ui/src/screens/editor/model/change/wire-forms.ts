// The wire forms of the document's records, and the bounds the engine holds too.
import type { Marker, StartEnd } from "../document";
import type { Mix, Music, Overlay, SoundLayer } from "../document-layers";
import type {
  ColourGrade,
  FollowSection,
  ManualFraming,
  PieceAudio,
  PieceFraming,
  PieceMedia,
  SequenceEntry,
} from "../document-frame";
import {
  type WireAudio,
  type WireBox,
  type WireFiller,
  type WireFollow,
  type WireFollowAnchor,
  type WireFraming,
  type WireLayer,
  type WireManualFraming,
  type WireMarker,
  type WireMix,
  type WireMusic,
  type WireOverlay,
  type WireRange,
  type WireSequenceClip,
} from "./wire";

/** Nearest multiple of `step`, halves upward. */
export function roundTo(value: number, step = 1): number {
  const steps = Math.round(value / step);
  return step === 1 ? steps : Number((steps * step).toFixed(12));
}

export const ms = (value: number) => Math.round(value);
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

export const rangeWire = (range: StartEnd): WireRange => ({ start_ms: ms(range.start), end_ms: ms(range.end) });

export const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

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
