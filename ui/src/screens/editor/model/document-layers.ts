// What lies over and under the clip's picture: overlays and sound; its cover, render state and what the host can do.
// The editable clip document as `clip_spec` answers it. Times are milliseconds
// unless a name says otherwise; colours are "#rrggbb" text. Members the native
// side copies from the spec document unchanged are typed by what the engine
// writes there, with `unknown` where anything may stand.
import { type TextLook } from "./document-captions";
import { type Area, type StartEnd } from "./document";

export interface OverlayMotion {
  enter: string;
  exit: string;
  ms: number;
}

export interface OverlayCrop {
  x: number;
  y: number;
  zoom: number;
}

export type OverlayFraming = { kind: "picture_in_picture"; speaker: Area } | { kind: "split" };

export interface Overlay {
  /** "overlay-" and the overlay's position. */
  id: string;
  kind: string;
  path: string | null;
  url: string | null;
  text: string | null;
  size: number | null;
  color: string | null;
  fromMs: number;
  keepAudio: boolean;
  /** Only for text overlays. */
  look: TextLook | null;
  range: StartEnd;
  placement: string;
  /** Copied from the spec's placement rectangle. */
  area: Area | null;
  /** Copied from the spec's placement corner. */
  corner: string | null;
  scale: number | null;
  opacity: number;
  motion: OverlayMotion;
  crop: OverlayCrop;
  framing: OverlayFraming | null;
}

export interface EnvelopePoint {
  atMs: number;
  gainDb: number;
}

export interface SoundLayer {
  /** "layer-" and the layer's position. */
  id: string;
  kind: string;
  path: string;
  /** Null in the pending view for a file not read back yet. */
  url: string | null;
  range: StartEnd;
  fromMs: number;
  gainDb: number;
  fadeInMs: number;
  fadeOutMs: number;
  muted: boolean;
  envelope: EnvelopePoint[];
  beatsMs: number[];
}

export interface Music {
  path: string;
  /** Null in the pending view for a file not read back yet. */
  url: string | null;
  gainDb: number;
  ducking: boolean;
  fadeInMs: number;
  fadeOutMs: number;
  beatsMs: number[];
  durationMs: number | null;
}

export interface MixPart {
  gainDb: number;
  muted: boolean;
}

export interface Mix {
  speech: MixPart;
  voiceover: MixPart;
  music: MixPart;
  effects: MixPart;
}

export interface Cleanup {
  denoise: boolean;
  enhance: boolean;
  compress: boolean;
  normalize: boolean;
}

export interface AudioSection {
  layers: SoundLayer[];
  speechGainDb: number;
  music: Music | null;
  mix: Mix;
  cleanup: Cleanup;
}

export interface WaveformLevels {
  windowMs: number | null;
  levelsDb: (number | null)[];
}

export interface Waveform extends WaveformLevels {
  /** Finer levels for close zoom; null when the overview already holds every level. */
  detail: WaveformLevels | null;
}

export interface Cover {
  atMs: number;
}

export interface RenderState {
  needsRender: boolean;
  url: string | null;
  coverUrl: string | null;
  failure: string | null;
  working: boolean;
  progress: number | null;
  previewUrl: string | null;
  previewMadeAt: number | null;
}

export interface Capabilities {
  rerenderable: boolean;
  canChangeAspectRatio: boolean;
  canAddMedia: boolean;
  canFindFootage: boolean;
  canPreview: boolean;
  canFollow: boolean;
}
