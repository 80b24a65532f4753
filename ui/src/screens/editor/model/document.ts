// The editable clip document as `clip_spec` answers it. Times are milliseconds
// unless a name says otherwise; colours are "#rrggbb" text. Members the native
// side copies from the spec document unchanged are typed by what the engine
// writes there, with `unknown` where anything may stand.
import { type FollowSection, type FrameSection, type SequenceEntry } from "./document-frame";
import { type CaptionsSection } from "./document-captions";
import {
  type AudioSection,
  type Capabilities,
  type Cover,
  type Overlay,
  type RenderState,
  type Waveform,
} from "./document-layers";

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
