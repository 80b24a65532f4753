// The clip document's pieces and how the picture is framed: crops, layouts, framing by hand, the video below and following.
// The editable clip document as `clip_spec` answers it. Times are milliseconds
// unless a name says otherwise; colours are "#rrggbb" text. Members the native
// side copies from the spec document unchanged are typed by what the engine
// writes there, with `unknown` where anything may stand.
import { type Area, type StartEnd } from "./document";

export interface ColourGrade {
  exposure: number;
  contrast: number;
  saturation: number;
  warmth: number;
  look: string | null;
}

/** An index into the document's `media` list, or null for the clip's own recording; a text is a path, as older documents hold it. */
export type PieceMedia = number | string | null;

export type PieceAudio =
  | { kind: "linked" }
  | { kind: "muted" }
  | {
      kind: "detached";
      media: PieceMedia;
      sourceStartMs: number;
      sourceEndMs: number;
      gainDb: number;
      fadeInMs: number;
      fadeOutMs: number;
    };

export interface CropPoint {
  x: number;
  y: number;
  zoom: number;
  shape?: number;
}

/** One place of the crop, as the engine writes it into the spec document. */
export interface EngineCropKeyframe {
  time: number;
  crop: Area;
  punch: number;
}

export interface EnginePane {
  cell: Area;
  keyframes: EngineCropKeyframe[];
}

/** Why the engine chose another layout than the one asked for. */
export interface LayoutFallback {
  asked: string;
  reason: string;
}

export interface CropKeyframe {
  timeMs: number;
  x: number;
  y: number;
  punch: number;
}

/** The crop and layout of a frame, or of a piece framed by a layout. */
export interface CropAndLayout {
  layout: string;
  keyframes: CropKeyframe[];
  cropWidth: number;
  cropHeight: number;
  /** Copied from the engine's reframe: empty with one pane. */
  panes: EnginePane[];
  frameStrip: number;
  /** Present, and true, only when the engine fitted the picture. */
  fitted?: true;
}

export type PieceFraming =
  | { kind: "auto" }
  | { kind: "fit" }
  | { kind: "fill"; x: number; y: number }
  | {
      kind: "layout";
      layout: string;
      /** The engine's shot made for this piece, or null when none is stored yet. */
      frame: CropAndLayout | null;
      /** Present only when the layout has boxes. */
      boxes?: CropPoint[];
    };

export interface Transition {
  kind: string;
  ms?: number;
}

export interface SequenceEntry {
  /** "clip-" and the segment's index. */
  id: string;
  media: PieceMedia;
  sourceStartMs: number;
  sourceEndMs: number;
  timelineStartMs: number;
  timelineEndMs: number;
  audio: PieceAudio;
  framing: PieceFraming;
  transition: Transition | null;
  speed: number;
  colour: ColourGrade;
}

export interface ManualKeyframe {
  sourceMs: number;
  x: number;
  y: number;
  punch: number;
}

export interface ManualFraming {
  zoom: number;
  keyframes: ManualKeyframe[];
  automatic: string;
}

export interface MarkerPathPoint {
  timeMs: number;
  x: number;
  y: number;
  size: number;
}

export interface FrameMarker {
  paths: MarkerPathPoint[][];
}

export interface Filler {
  path: string;
  fromMs: number;
  name: string;
  url: string | null;
  proxyUrl: string | null;
  durationMs: number | null;
}

export interface SafeZones {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export interface FrameSection extends CropAndLayout {
  width: number;
  height: number;
  /** "9:16" and the like. */
  aspectRatio: string;
  safeZones: SafeZones;
  subjectCoverage: number;
  manual: ManualFraming | null;
  marker: FrameMarker | null;
  fallback: LayoutFallback | null;
  /** The video below a layout's panes. */
  filler: Filler | null;
}

export interface FollowAnchor {
  sourceMs: number;
  area: Area;
  corrected: boolean;
}

export interface FollowTarget {
  id: string;
  label: string | null;
  kind: string;
  anchors: FollowAnchor[];
  track: string;
}

export interface FollowReview {
  target: string;
  range: StartEnd;
  reason: string;
}

export interface FollowSection {
  targets: FollowTarget[];
  range: StartEnd;
  style: string;
  padding: number;
  group: string;
  priority: string | null;
  showMarker: boolean;
  automatic: string;
  review: FollowReview[];
  apart: StartEnd[];
}
