// Small caption sections for the caption tests.
import type { CaptionLook, CaptionPhrase, CaptionsSection, CaptionWord } from "../model/document-captions";
import { lookFromWire } from "../model/look-wire";

export const EMPTY_LOOK: CaptionLook = lookFromWire({});

export const word = (text: string, start: number, end: number, change: Partial<CaptionWord> = {}): CaptionWord => ({
  phrase: 0,
  index: 0,
  text,
  range: { start, end },
  shift: null,
  sourceRange: { start, end },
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
  boundaries: [],
  highlights: [],
  look: EMPTY_LOOK,
  ...change,
});
