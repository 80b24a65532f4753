// The editable clip document as `clip_spec` answers it. Times are milliseconds
// unless a name says otherwise; colours are "#rrggbb" text. Members the native
// side copies from the spec document unchanged are typed by what the engine
// writes there, with `unknown` where anything may stand.

export interface StartEnd {
  start: number;
  end: number;
}

export interface Area {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type DocumentOrigin = "manual_upload" | "generated_clip";

export interface ClipInfo {
  /** The project id, a hyphen and the rank. */
  id: string;
  rank: number;
  title: string | null;
  description: string | null;
  hashtags: string[];
  excerpt: string;
  score: number;
  /** False when the project was cut along the user's own ranges. */
  scored: boolean;
}

export interface ProjectInfo {
  id: string;
  name: string;
}

export interface SourceInfo {
  durationMs: number;
  spanStartMs: number;
  spanEndMs: number;
  width: number;
  height: number;
  frameRate: number | null;
}

export interface EditSegment {
  source: StartEnd;
  output: StartEnd;
}

export interface EditRemoval {
  range: StartEnd;
  reason: string;
}

export interface EditInfo {
  segments: EditSegment[];
  removals: EditRemoval[];
}

export interface MediaEntry {
  /** The media record's id, or the file name when the project has no record of it. */
  id: string;
  kind: string;
  name: string;
  /** "preparing" only in the pending view, for a path just added. */
  state: "ready" | "missing" | "preparing";
  failure: string | null;
  sourceUrl: string | null;
  path: string;
  /** Null in the pending view for a file not read back yet. */
  url: string | null;
  proxyUrl: string | null;
  thumbnailsUrl: string | null;
  thumbnailColumns: number | null;
  thumbnailRows: number | null;
  durationMs: number | null;
  width: number | null;
  height: number | null;
  frameRate: number | null;
  videoCodec: string | null;
  audioCodec: string | null;
  audioChannels: number | null;
  audioSampleRate: number | null;
  sizeBytes: number | null;
  hasAudio: boolean;
  peaks: (number | null)[];
  beatsMs: number[];
}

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

export interface WordShift {
  startMs: number;
  endMs: number;
}

export interface CaptionWord {
  phrase: number;
  index: number;
  text: string;
  /** Times on the clip. */
  range: StartEnd;
  /** Null when the word keeps its own timing. */
  shift: WordShift | null;
  /** Times on the recording. */
  sourceRange: StartEnd;
  color: string | null;
  hidden: boolean;
}

export interface CaptionPhrase {
  range: StartEnd;
  words: CaptionWord[];
}

export interface CaptionBoundary {
  sourceStartMs: number;
  kind: string;
}

export interface CaptionHighlight {
  text: string;
  color: string;
}

/** A caption look colour that may also be "none": no colour at all. */
export type LookColour = string | "none";

/** Every member is null where the caption style decides. */
export interface CaptionLook {
  textColor: string | null;
  highlightColor: string | null;
  outlineColor: LookColour | null;
  uppercase: boolean | null;
  scale: number | null;
  animation: string | null;
  wordsPerCaption: number | null;
  typeface: string | null;
  tracking: number | null;
  outlineWidth: number | null;
  fontWeight: string | null;
  highlightBox: LookColour | null;
  upcomingColor: LookColour | null;
  shadowColor: LookColour | null;
  shadowOffset: number | null;
  backgroundColor: LookColour | null;
  highlightScale: number | null;
}

export interface CaptionsSection {
  enabled: boolean;
  /** The caption style's name. */
  style: string | null;
  /** Fraction of the frame's height, or null for the style's own place. */
  placement: number | null;
  phrases: CaptionPhrase[];
  boundaries: CaptionBoundary[];
  highlights: CaptionHighlight[];
  look: CaptionLook;
}

export interface TextLook {
  align: "left" | "center" | "right";
  /** "#rrggbb", with two more digits when partly transparent. */
  background: string | null;
  bold: boolean;
  outline: LookColour | null;
  shadow: boolean;
  tracking: number;
  typeface: string;
  uppercase: boolean;
}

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

export interface MarkerNote {
  atMs: number;
  author: string;
  text: string;
}

export interface Marker {
  /** "marker-" and the marker's position. */
  id: string;
  atMs: number;
  durationMs: number;
  name: string;
  description: string;
  category: string;
  notes: MarkerNote[];
  resolved: boolean;
}

export interface ClipDocument {
  audio: AudioSection;
  /** Copied from the spec document, whatever it holds. */
  brollSlots: unknown;
  capabilities: Capabilities;
  captions: CaptionsSection;
  clip: ClipInfo;
  cover: Cover | null;
  edit: EditInfo;
  editedAtMs: number | null;
  follow: FollowSection | null;
  frame: FrameSection;
  markers: Marker[];
  media: MediaEntry[];
  origin: DocumentOrigin;
  overlays: Overlay[];
  preparing: null;
  project: ProjectInfo;
  render: RenderState;
  revision: number;
  /** Empty for a plain cut of the recording. */
  sequence: SequenceEntry[];
  shapes: unknown[];
  silence: StartEnd[] | null;
  source: SourceInfo;
  transcribed: boolean;
  waveform: Waveform | null;
}
