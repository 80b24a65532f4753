// Small caption documents for the caption tests.
import type { CaptionLook, CaptionPhrase, CaptionsSection, CaptionWord } from "./document-shapes";

export const EMPTY_LOOK: CaptionLook = {
  textColor: null,
  highlightColor: null,
  outlineColor: null,
  uppercase: null,
  scale: null,
  animation: null,
  wordsPerCaption: null,
  typeface: null,
  tracking: null,
  outlineWidth: null,
  fontWeight: null,
  highlightBox: null,
  upcomingColor: null,
  shadowColor: null,
  shadowOffset: null,
  backgroundColor: null,
  highlightScale: null,
};

export const word = (text: string, start: number, end: number, change: Partial<CaptionWord> = {}): CaptionWord => ({
  phrase: 0,
  index: 0,
  text,
  range: { start, end },
  color: null,
  hidden: false,
  ...change,
});

export const phrase = (start: number, end: number, words: CaptionWord[]): CaptionPhrase => ({ range: { start, end }, words });

export const captions = (phrases: CaptionPhrase[], change: Partial<CaptionsSection> = {}): CaptionsSection => ({
  enabled: true,
  style: "karaoke",
  placement: null,
  phrases,
  look: EMPTY_LOOK,
  ...change,
});
