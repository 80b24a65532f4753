// How a text overlay's look is drawn. Colours from the document reach a style
// only once they read as colours; anything else draws the fallback.
import { DEFAULT_TEXT_COLOUR, DEFAULT_TEXT_LOOK } from "../model/text-overlay";
import type { CSSProperties } from "react";
import { type Colour, cssColour, parseColour, tone } from "@/lib/caption-styles";
import type { TextLook } from "../model/document-captions";
import { breakLines, type Measure } from "./caption-layer";
import { fontStack, typefaceOf } from "./typefaces";

const BLACK: Colour = [0, 0, 0, 255];
const WHITE: Colour = [255, 255, 255, 255];
const OUTLINE_EM = 0.05;
const SOFT_SHADOW = "0 0.06em 0.08em rgba(0, 0, 0, 0.6)";

/** Only the leading six digits count; text that has none reads as light. */
function textTone(colour: string): number {
  const leading = parseColour(colour.trim().replace(/^#/, "").slice(0, 6));
  return leading ? tone(leading) : 1;
}

/** Black on light text, white on dark, by plain luma. */
const automaticOutline = (colour: string): Colour => (textTone(colour) >= 0.5 ? BLACK : WHITE);

/** The outline drawn: none for "none", the look's colour when it reads as one, else the automatic one. */
function outlineColour(look: TextLook, colour: string): Colour | null {
  if (look.outline === "none") return null;
  return parseColour(look.outline) ?? automaticOutline(colour);
}

/** "#rrggbb" or "#rrggbbaa"; anything else draws no background. */
function backgroundColour(text: string | null): string | null {
  const digits = /^#?([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$/.exec(text?.trim() ?? "");
  if (!digits) return null;
  const opaque = parseColour(digits[1]);
  const alpha = digits[2] === undefined ? 255 : parseInt(digits[2], 16);
  return opaque && cssColour(opaque, alpha / 255);
}

/** Four hard shadows, right, left, below and above, draw the outline. */
const outlineShadows = (colour: Colour) => {
  const css = cssColour(colour);
  return [
    `${OUTLINE_EM}em 0 0 ${css}`,
    `-${OUTLINE_EM}em 0 0 ${css}`,
    `0 ${OUTLINE_EM}em 0 ${css}`,
    `0 -${OUTLINE_EM}em 0 ${css}`,
  ];
};

export interface TextLookStyle {
  /** The block holding the lines. */
  block: CSSProperties;
  /** Each line of text, so that a background follows every wrapped line. */
  line: CSSProperties;
}

export function textLookStyle(
  { color, look }: { color: string | null; look: TextLook | null },
  { inCorner }: { inCorner: boolean },
): TextLookStyle {
  const shown = look ?? DEFAULT_TEXT_LOOK;
  const colour = color ?? DEFAULT_TEXT_COLOUR;
  const outline = outlineColour(shown, colour);
  const shadows = [...(outline ? outlineShadows(outline) : []), ...(shown.shadow ? [SOFT_SHADOW] : [])];
  const block: CSSProperties = {
    fontFamily: fontStack(shown.typeface),
    fontWeight: shown.bold ? 900 : 700,
    letterSpacing: `${Number.isFinite(shown.tracking) ? shown.tracking : 0}em`,
    // A line in a corner stays centred in it.
    textAlign: inCorner ? "center" : shown.align,
    textTransform: shown.uppercase ? "uppercase" : "none",
    color: cssColour(parseColour(colour) ?? WHITE),
    textShadow: shadows.length > 0 ? shadows.join(", ") : "none",
  };
  const background = backgroundColour(shown.background);
  const line: CSSProperties = background
    ? {
        backgroundColor: background,
        padding: "0 0.35em",
        borderRadius: "0.14em",
        boxDecorationBreak: "clone",
        WebkitBoxDecorationBreak: "clone",
      }
    : {};
  return { block, line };
}

/** The lines of an overlay's text as drawn: its own breaks kept, empty lines dropped. */
export const textLines = (text: string | null): string[] => (text ?? "").split("\n").filter((line) => line.trim() !== "");

export interface TextBlock {
  /** As drawn: in capitals when the look asks, each of its own lines wrapped word by word. */
  lines: string[];
  /** False when nothing was measured: the page wraps the lines itself. */
  wrapped: boolean;
  /** The distance of one line from the next, in em, and how far below the page's baseline the glyphs sit. */
  lineHeight: number;
  drop: number;
}

/**
 * A text overlay's lines as the renderer breaks them: the same faces, each line taking words while
 * they fit the box's width, as captions do. Capitals by Unicode's full mapping, as the engine maps them.
 */
export function textBlock(
  { text, look }: { text: string | null; look: TextLook | null },
  { fontPx, room, measure }: { fontPx: number; room: number; measure: Measure | null },
): TextBlock {
  const shown = look ?? DEFAULT_TEXT_LOOK;
  const typeface = typefaceOf(shown.typeface);
  const paragraphs = textLines(shown.uppercase ? (text ?? "").toUpperCase() : text);
  const metrics = { lineHeight: typeface.cell, drop: typeface.drop };
  if (!measure) return { lines: paragraphs, wrapped: false, ...metrics };
  const font = `${shown.bold ? 900 : 700} ${fontPx}px ${fontStack(shown.typeface)}`;
  const tracking = Number.isFinite(shown.tracking) ? shown.tracking : 0;
  const width = (piece: string) => measure(piece, font) + tracking * fontPx * [...piece].length;
  const lines = paragraphs.flatMap((paragraph) => {
    const words = paragraph.split(" ").filter((word) => word !== "");
    return breakLines(words.map(width), width(" "), room).map((line) => line.map((index) => words[index]).join(" "));
  });
  return { lines, wrapped: true, ...metrics };
}
