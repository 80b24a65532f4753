// The clip document's captions: words, phrases, breaks, highlights and looks, and the look of text.
// The editable clip document as `clip_spec` answers it. Times are milliseconds
// unless a name says otherwise; colours are "#rrggbb" text. Members the native
// side copies from the spec document unchanged are typed by what the engine
// writes there, with `unknown` where anything may stand.
import { type StartEnd } from "./document";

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
