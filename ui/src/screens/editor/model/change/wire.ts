// The change vocabulary the engine reads.
import type { Cleanup, Mix, Overlay } from "../document-layers";
import type { CaptionHighlight } from "../document-captions";
import type { ColourGrade, PieceFraming, PieceMedia, Transition } from "../document-frame";
import { type LookWire } from "../look-wire";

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
