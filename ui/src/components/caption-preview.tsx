// A caption style drawn over a mock vertical frame, with a brand's colours laid over it.
import type { CSSProperties } from "react";
import {
  applyBrandToStyle,
  type CaptionBrand,
  type CaptionStyle,
  captionWordColour,
  cssColour,
  findCaptionStyle,
  isVisible,
  PLACEMENT_ANCHORS,
  SPOKEN_BOX,
} from "@/lib/caption-styles";
import { cn } from "@/lib/utils";

const PREVIEW_WIDTH = 190;
const PREVIEW_WORDS = ["Every", "word", "lands"];
const SPOKEN = 1;

/** A warm light over a grey room: bright enough to show where an outline or a box is needed. */
const BACKDROP = [
  "radial-gradient(42% 32% at 32% 24%, rgba(251, 191, 36, 0.5) 0%, rgba(251, 146, 60, 0.16) 55%, rgba(251, 146, 60, 0) 100%)",
  "linear-gradient(180deg, #64748b 0%, #475569 44%, #1f2937 52%, #111827 100%)",
  "radial-gradient(120% 90% at 50% 35%, #6b7280 0%, #374151 45%, #111827 100%)",
].join(", ");

const FONT_FAMILY = "Inter, system-ui, sans-serif";
const LINE_HEIGHT = 1.15;
const WORD_GAP = 0.28;

/** A 9:16 frame. */
const frameHeight = (width: number) => (width * 16) / 9;

/** Strengthened so that a faint shadow still shows on a card this small. */
const shadowOpacity = (alpha: number) => 1 - (1 - alpha / 255) ** 9;

/** The caption block of a style at a font size: weight, backing box, outline and shadow. */
export function captionBlockStyle(style: CaptionStyle, fontPx: number): CSSProperties {
  const look: CSSProperties = {
    fontFamily: FONT_FAMILY,
    fontWeight: style.fontWeight === "black" ? 900 : 700,
    fontSize: fontPx,
    lineHeight: LINE_HEIGHT,
    columnGap: WORD_GAP * fontPx,
  };
  if (isVisible(style.backgroundColor)) {
    const padding = style.backgroundPadding * fontPx;
    Object.assign(look, {
      backgroundColor: cssColour(style.backgroundColor),
      padding: `${0.5 * padding}px ${padding}px`,
      borderRadius: 0.4 * padding,
    });
  }
  if (isVisible(style.outlineColor)) {
    Object.assign(look, {
      WebkitTextStroke: `${style.outlineWidth * fontPx}px ${cssColour(style.outlineColor)}`,
      paintOrder: "stroke fill",
    });
  }
  if (isVisible(style.shadowColor)) {
    const drop = style.shadowOffset * fontPx;
    look.textShadow = `0 ${drop}px ${2 * drop}px ${cssColour(style.shadowColor, shadowOpacity(style.shadowColor[3]))}`;
  }
  return look;
}

/** Word `index` while word `spoken` is being said: its colour, and the spoken word's box and scale. */
export function captionWordStyle(style: CaptionStyle, index: number, spoken: number | null): CSSProperties {
  const look: CSSProperties = { color: cssColour(captionWordColour(style, index, spoken)) };
  if (index !== spoken) return look;
  if (isVisible(style.highlightBox)) {
    Object.assign(look, {
      lineHeight: SPOKEN_BOX.lineHeight,
      padding: `${SPOKEN_BOX.paddingY}em ${SPOKEN_BOX.paddingX}em`,
      margin: `0 -${SPOKEN_BOX.paddingX}em`,
      backgroundColor: cssColour(style.highlightBox),
      WebkitTextStroke: 0,
      textShadow: "none",
    });
  }
  if (style.highlightScale > 1) look.transform = `scale(${style.highlightScale})`;
  return look;
}

export interface CaptionFrameProps {
  styleName: string;
  brand: CaptionBrand;
  /** The second word is the one being spoken. */
  words: readonly string[];
  width: number;
  label: string;
  className?: string;
}

/** Words drawn in a style over a mock frame; nothing for a style that does not exist. */
export function CaptionFrame({ styleName, brand, words, width, label, className }: CaptionFrameProps) {
  const named = findCaptionStyle(styleName);
  if (!named) return null;
  const style = applyBrandToStyle(named, brand);
  const height = frameHeight(width);
  const fontPx = style.fontSize * height;
  return (
    <div
      role="img"
      aria-label={label}
      className={cn("relative shrink-0 overflow-hidden rounded-lg border", className)}
      style={{ width, height, background: BACKDROP }}
    >
      <div
        className="absolute inset-x-0 flex -translate-y-1/2 justify-center px-[6%]"
        style={{ top: PLACEMENT_ANCHORS[style.placement] * height }}
      >
        <div data-slot="caption-block" className="flex flex-wrap justify-center text-center" style={captionBlockStyle(style, fontPx)}>
          {words.map((word, index) => (
            <span key={index} style={captionWordStyle(style, index, SPOKEN)}>
              {style.uppercase ? word.toUpperCase() : word}
            </span>
          ))}
        </div>
      </div>
    </div>
  );
}

/** The card that shows how a style with a brand's colours will be rendered. */
export function CaptionPreview({ styleName, brand }: { styleName: string; brand: CaptionBrand }) {
  return <CaptionFrame styleName={styleName} brand={brand} words={PREVIEW_WORDS} width={PREVIEW_WIDTH} label="Caption preview" />;
}
