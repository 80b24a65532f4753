// A clip's caption look laid over its caption style or template: what the
// editor draws, as the engine burns it. A member left null keeps the template's own.
import { applyBrandToStyle, type CaptionStyle, type Colour, parseColour } from "@/lib/caption-styles";
import type { CaptionLook } from "./document-captions";

type Bounds = readonly [low: number, high: number];

export const LOOK_BOUNDS = {
  scale: [0.5, 2],
  outlineWidth: [0, 0.3],
  shadowOffset: [0, 0.15],
  highlightScale: [1, 1.3],
  tracking: [-0.05, 0.3],
  wordsPerCaption: [1, 8],
} as const satisfies Record<string, Bounds>;

// Given when a look turns on what the template leaves off.
const NEW_OUTLINE_WIDTH = 0.12;
const NEW_SHADOW_OFFSET = 0.04;
const NEW_BACKGROUND_PADDING = 0.35;
const TRANSPARENT: Colour = [0, 0, 0, 0];

export const withinBounds = (value: number, [low, high]: Bounds) => Math.min(Math.max(value, low), high);

/** "none", a colour, or null for nothing usable. */
function lookColour(text: string | null): "none" | Colour | null {
  return text === "none" ? "none" : parseColour(text);
}

const isColour = (reading: "none" | Colour | null): reading is Colour => Array.isArray(reading);

const orTemplate = (reading: "none" | Colour | null, own: Colour): Colour =>
  reading === "none" ? TRANSPARENT : (reading ?? own);

const boundedOr = (value: number | null, bounds: Bounds, own: number) => (value === null ? own : withinBounds(value, bounds));

const fontWeightOf = (value: string | null): CaptionStyle["fontWeight"] | null =>
  value === "standard" || value === "black" ? value : null;

export function mergeLook(template: CaptionStyle, look: CaptionLook): CaptionStyle {
  const outline = lookColour(look.outlineColor);
  const shadow = lookColour(look.shadowColor);
  const background = lookColour(look.backgroundColor);
  const upcoming = lookColour(look.upcomingColor);
  // The look's text, highlight and outline colours go on as a brand's do: over a style that boxes
  // its spoken word the highlight colours the box, and an outline in the text's tone is not taken.
  const coloured = applyBrandToStyle(template, {
    text: look.textColor,
    highlight: look.highlightColor,
    outline: isColour(outline) ? look.outlineColor : null,
    uppercase: false,
    scale: 1,
  });
  const merged: CaptionStyle = {
    ...template,
    textColor: coloured.textColor,
    highlightColor: coloured.highlightColor,
    outlineColor: outline === "none" ? TRANSPARENT : coloured.outlineColor,
    shadowColor: orTemplate(shadow, template.shadowColor),
    backgroundColor: orTemplate(background, template.backgroundColor),
    highlightBox: orTemplate(lookColour(look.highlightBox), coloured.highlightBox),
    upcomingColor: upcoming === null ? template.upcomingColor : upcoming === "none" ? null : upcoming,
    uppercase: look.uppercase ?? template.uppercase,
    fontWeight: fontWeightOf(look.fontWeight) ?? template.fontWeight,
    fontSize: template.fontSize * withinBounds(look.scale ?? 1, LOOK_BOUNDS.scale),
    outlineWidth: boundedOr(look.outlineWidth, LOOK_BOUNDS.outlineWidth, template.outlineWidth),
    shadowOffset: boundedOr(look.shadowOffset, LOOK_BOUNDS.shadowOffset, template.shadowOffset),
    highlightScale: boundedOr(look.highlightScale, LOOK_BOUNDS.highlightScale, template.highlightScale),
  };
  if (isColour(shadow) && look.shadowOffset === null && merged.shadowOffset === 0) merged.shadowOffset = NEW_SHADOW_OFFSET;
  if (isColour(outline) && look.outlineWidth === null && merged.outlineWidth === 0) merged.outlineWidth = NEW_OUTLINE_WIDTH;
  // An outline the look asked for but gave no width draws nothing rather than a hairline.
  if ((outline !== null || look.outlineWidth !== null) && merged.outlineWidth === 0) merged.outlineColor = TRANSPARENT;
  if (isColour(background) && template.backgroundPadding === 0) merged.backgroundPadding = NEW_BACKGROUND_PADDING;
  return merged;
}
