// The members of the editable clip document that the canvas models read.

export interface StartEnd {
  start: number;
  end: number;
}

export interface SafeZones {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** Every member is null where the caption style decides. */
export interface CaptionLook {
  textColor: string | null;
  highlightColor: string | null;
  outlineColor: string | null;
  uppercase: boolean | null;
  scale: number | null;
  animation: string | null;
  wordsPerCaption: number | null;
  typeface: string | null;
  tracking: number | null;
  outlineWidth: number | null;
  fontWeight: string | null;
  highlightBox: string | null;
  upcomingColor: string | null;
  shadowColor: string | null;
  shadowOffset: number | null;
  backgroundColor: string | null;
  highlightScale: number | null;
}

export interface CaptionWord {
  phrase: number;
  index: number;
  text: string;
  range: StartEnd;
  color: string | null;
  hidden: boolean;
}

export interface CaptionPhrase {
  range: StartEnd;
  words: CaptionWord[];
}

export interface CaptionsSection {
  enabled: boolean;
  style: string | null;
  placement: number | null;
  phrases: CaptionPhrase[];
  look: CaptionLook;
}
