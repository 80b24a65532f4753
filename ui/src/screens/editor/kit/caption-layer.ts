// The captions on the canvas: which phrase and words show at the playhead, which
// word is lit, how large the block is drawn to fit the frame, and where the
// height handle puts it.
import {
  type CaptionStyle,
  captionWordColour,
  cssColour,
  findCaptionStyle,
  parseColour,
  PLACEMENT_ANCHORS,
  spokenWordSpacing,
} from "@/lib/caption-styles";
import { fontStack, typefaceOf } from "./typefaces";
import { LOOK_BOUNDS, mergeLook, withinBounds } from "../model/caption-look";
import drawing from "../model/drawing.json";
import type { StartEnd } from "../model/document";
import type { CaptionPhrase, CaptionsSection, CaptionWord } from "../model/document-captions";
import type { SafeZones } from "../model/document-frame";

export const TOO_LONG_NOTICE = "A word is too long to fit the frame, even smaller. It will break across two lines.";

/** The block shrinks to fit a long word, never below this share of its size. */
const SMALLEST_FIT = 0.6;

// Start inclusive, end exclusive: a phrase that ends at t is gone and the next one shows.
const holds = (range: StartEnd, t: number) => range.start <= t && t < range.end;

export const phraseAt = (phrases: readonly CaptionPhrase[], t: number): CaptionPhrase | null =>
  phrases.find((phrase) => holds(phrase.range, t)) ?? null;

export const wordAt = (phrases: readonly CaptionPhrase[], t: number): CaptionWord | null =>
  phraseAt(phrases, t)?.words.find((word) => holds(word.range, t)) ?? null;

/** The word being said at t; between words the last one said, and the first before any. */
export function litWordIndex(words: readonly { range: StartEnd }[], t: number): number | null {
  if (words.length === 0) return null;
  const saying = words.findIndex((word) => holds(word.range, t));
  if (saying >= 0) return saying;
  const said = words.filter((word) => word.range.end <= t).length;
  return Math.min(Math.max(said - 1, 0), words.length - 1);
}

export interface Fit {
  scale: number;
  /** False when even the smallest size leaves the widest word too wide. */
  fits: boolean;
}

/** The scale that fits the widest word into the width available; null widths: nothing measured. */
export function fitScale(widest: number | null, available: number): Fit {
  if (widest === null || available <= 0 || widest <= available) return { scale: 1, fits: true };
  return { scale: Math.max(SMALLEST_FIT, available / widest), fits: widest * SMALLEST_FIT <= available };
}

/** The width of a text drawn in a CSS font, in px. */
export type Measure = (text: string, font: string) => number;

export interface CaptionFrame {
  /** Drawn px; null while the width is not known. */
  width: number | null;
  height: number;
  safeZones: SafeZones;
}

export interface DrawnWord {
  word: CaptionWord;
  /** As drawn: in capitals when the look asks. */
  text: string;
  /** A CSS colour. */
  colour: string;
  lit: boolean;
}

export interface CaptionBlock {
  /** The style with the clip's look laid over it. */
  style: CaptionStyle;
  /** The block's vertical centre, a fraction of the frame height. */
  anchor: number;
  fontPx: number;
  fontFamily: string;
  fontWeight: 700 | 900;
  /** Letter spacing in em. */
  tracking: number;
  words: DrawnWord[];
  /** How much wider each gap after a word is drawn, so an enlarged spoken word clears its neighbours; null for the plain gap. */
  extraGaps: number[] | null;
  /** The words of each line, by index: broken as the renderer breaks them. */
  lines: number[][];
  /** The distance of one line from the next, in em: the face's line height, by which the renderer sizes it. */
  lineHeight: number;
  /** How far below the page's baseline the renderer draws the glyphs, in em. */
  drop: number;
  /** Revealed as they are spoken: the words after the lit one take their place unseen. */
  revealing: boolean;
  notice: string | null;
}

/** The widest a line of caption text runs, as a share of the frame's width. */
export const CAPTION_WRAP_WIDTH = drawing.captions.wrapWidth;
/** The box behind the spoken word reaches this far beside it, in em. */
export const SPOKEN_BOX_REACH = drawing.captions.spokenBoxPadding;

/**
 * Words broken into lines as the renderer breaks them: each line takes words while
 * they fit the width with a space between, and a word too wide for any line has one of its own.
 */
export function breakLines(widths: readonly number[], space: number, room: number): number[][] {
  const lines: number[][] = [];
  let used = 0;
  widths.forEach((width, index) => {
    const line = lines.at(-1);
    if (line && used + space + width <= room) {
      line.push(index);
      used += space + width;
    } else {
      lines.push([index]);
      used = width;
    }
  });
  return lines;
}

const codePoints = (text: string) => [...text].length;

/** The caption at t as drawn on a frame, or null when nothing shows. Without a measure the block is not fitted. */
export function captionBlock(
  captions: CaptionsSection,
  t: number,
  frame: CaptionFrame,
  measure: Measure | null,
): CaptionBlock | null {
  const template = findCaptionStyle(captions.style);
  if (!captions.enabled || !template) return null;
  const shown = phraseAt(captions.phrases, t)?.words.filter((word) => !word.hidden) ?? [];
  if (shown.length === 0) return null;
  const { look } = captions;
  const style = mergeLook(template, look);
  const fontWeight = style.fontWeight === "black" ? 900 : 700;
  const fontFamily = fontStack(look.typeface);
  const tracking = withinBounds(look.tracking ?? 0, LOOK_BOUNDS.tracking);
  const texts = shown.map((word) => (style.uppercase ? word.text.toUpperCase() : word.text));

  const startPx = style.fontSize * frame.height;
  const { left, right } = frame.safeZones;
  const frameWidth = frame.width ?? (frame.height * 9) / 16;
  const available = frameWidth * (1 - left - right);
  const widthAt = (px: number) => (text: string) =>
    (measure as Measure)(text, `${fontWeight} ${px}px ${fontFamily}`) + tracking * px * codePoints(text);
  const startWidths = measure && texts.map(widthAt(startPx));
  const fit = fitScale(startWidths ? Math.max(...startWidths) : null, available);
  const fontPx = startPx * fit.scale;
  const widths = startWidths && startWidths.map((width) => width * fit.scale);

  const lit = litWordIndex(shown, t);
  const extraGaps = widths && spokenWordSpacing(widths, style, fontPx);
  const typeface = typefaceOf(look.typeface);
  return {
    style,
    anchor: captions.placement ?? PLACEMENT_ANCHORS[style.placement],
    fontPx,
    fontFamily,
    fontWeight,
    tracking,
    words: shown.map((word, index) => ({
      word,
      text: texts[index],
      colour: cssColour(parseColour(word.color) ?? captionWordColour(style, index, lit)),
      lit: index === lit,
    })),
    extraGaps,
    lines: widths
      ? breakLines(
          widths.map((width, index) => width + (extraGaps?.[index] ?? 0)),
          widthAt(fontPx)(" "),
          frameWidth * CAPTION_WRAP_WIDTH,
        )
      : [shown.map((_, index) => index)],
    lineHeight: typeface.cell,
    drop: typeface.drop,
    revealing: drawing.captions.revealing.includes(style.name),
    notice: fit.fits ? null : TOO_LONG_NOTICE,
  };
}

const HANDLE_LOW = 0.05;
const HANDLE_HIGH = 0.95;
const HANDLE_SNAP = 0.015;
/** Smaller moves are taken for a click, and send nothing. */
const HANDLE_STILL = 0.001;
const NUDGE = 0.01;

const threeDecimals = (value: number) => Math.round(value * 1000) / 1000;
const onHandleRange = (anchor: number) => Math.min(Math.max(anchor, HANDLE_LOW), HANDLE_HIGH);

/** Where a drag of the height handle puts the captions, and whether it snapped to a line worth a guide. */
export function draggedAnchor(
  pressAnchor: number,
  travelPx: number,
  frameHeightPx: number,
  safeZones: SafeZones,
): { anchor: number; snapped: boolean } {
  const candidate = onHandleRange(pressAnchor + travelPx / frameHeightPx);
  const lines = [PLACEMENT_ANCHORS.middle, PLACEMENT_ANCHORS.lower_third, safeZones.top, 1 - safeZones.bottom];
  const line = lines.find((at) => Math.abs(at - candidate) <= HANDLE_SNAP);
  return line === undefined ? { anchor: candidate, snapped: false } : { anchor: line, snapped: true };
}

/** The placement a released drag sends, or null when it barely moved. */
export const placementToSend = (pressAnchor: number, anchor: number): number | null =>
  Math.abs(anchor - pressAnchor) > HANDLE_STILL ? threeDecimals(anchor) : null;

/** An arrow key's step up (−1) or down (+1). */
export const nudgedAnchor = (anchor: number, direction: -1 | 1): number =>
  threeDecimals(onHandleRange(anchor + NUDGE * direction));
