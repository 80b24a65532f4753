// The built-in caption styles, with the same looks the engine draws from a
// style's name, and how a brand's colours are laid over one.

/** Red, green, blue and alpha, each 0 to 255. */
export type Colour = readonly [number, number, number, number];

export type Placement = "lower_third" | "middle" | "upper";

export interface CaptionStyle {
  name: string;
  /** A fraction of the frame height. */
  fontSize: number;
  /** A multiple of the font size. */
  outlineWidth: number;
  /** A multiple of the font size. */
  backgroundPadding: number;
  placement: Placement;
  uppercase: boolean;
  /** Words before the spoken word, and every word while none is spoken. */
  textColor: Colour;
  highlightColor: Colour;
  outlineColor: Colour;
  /** The box behind the whole caption block. */
  backgroundColor: Colour;
  fontWeight: "standard" | "black";
  /** The box behind the spoken word. */
  highlightBox: Colour;
  /** Words after the spoken word; null means `textColor`. */
  upcomingColor: Colour | null;
  shadowColor: Colour;
  /** A multiple of the font size. */
  shadowOffset: number;
  /** Above 1 enlarges the spoken word. */
  highlightScale: number;
}

/** Colours a brand lays over a style; a colour is "#rrggbb" text or null for the style's own. */
export interface CaptionBrand {
  highlight: string | null;
  text: string | null;
  outline: string | null;
  uppercase: boolean;
  scale: number;
}

/** A brand that changes nothing: the style as it is. */
export const NO_BRAND: CaptionBrand = { highlight: null, text: null, outline: null, uppercase: false, scale: 1 };

/** The vertical centre of the caption block, as a fraction of the frame height from the top. */
export const PLACEMENT_ANCHORS: Readonly<Record<Placement, number>> = { lower_third: 0.72, middle: 0.5, upper: 0.18 };

export const BRAND_SCALE_BOUNDS = { min: 0.7, max: 1.4 } as const;

/** The box behind the spoken word, in em. */
export const SPOKEN_BOX = { paddingX: 0.12, paddingY: 0.1, lineHeight: 0.7275 } as const;

/** Closer in tone than this, two colours cannot be told apart over a bright frame. */
const MINIMUM_TONE_DISTANCE = 0.25;

const CLEAR: Colour = [0, 0, 0, 0];
const BLACK: Colour = [0, 0, 0, 255];
const WHITE: Colour = [255, 255, 255, 255];
const GOLD: Colour = [255, 214, 10, 255];

/** What most styles share; each style below says where it differs. */
const PLAIN: Omit<CaptionStyle, "name" | "fontSize" | "outlineWidth" | "highlightColor"> = {
  backgroundPadding: 0.35,
  placement: "lower_third",
  uppercase: false,
  textColor: WHITE,
  outlineColor: BLACK,
  backgroundColor: CLEAR,
  fontWeight: "standard",
  highlightBox: CLEAR,
  upcomingColor: null,
  shadowColor: CLEAR,
  shadowOffset: 0,
  highlightScale: 1,
};

interface BuiltInStyle {
  label: string;
  hint: string;
  style: CaptionStyle;
}

type Distinct = Pick<CaptionStyle, "name" | "fontSize" | "outlineWidth" | "highlightColor"> & Partial<CaptionStyle>;

const builtIn = (label: string, hint: string, distinct: Distinct): BuiltInStyle => ({
  label,
  hint,
  style: { ...PLAIN, ...distinct },
});

// One style a line: what it differs in from PLAIN.
// prettier-ignore
const BUILT_IN: readonly BuiltInStyle[] = [
  builtIn("Bold social", "Large, outlined, word highlighting", { name: "bold_social", fontSize: 0.052, outlineWidth: 0.14, uppercase: true, highlightColor: GOLD }),
  builtIn("Boxed", "White on solid black, for screen recordings", { name: "boxed", fontSize: 0.04, outlineWidth: 0.06, backgroundPadding: 0.5, highlightColor: GOLD, outlineColor: [0, 0, 0, 200], backgroundColor: [0, 0, 0, 235] }),
  builtIn("Centred", "In the middle, for a quote or a punchline", { name: "centred", fontSize: 0.056, outlineWidth: 0.15, placement: "middle", uppercase: true, highlightColor: GOLD }),
  builtIn("Clean", "Sentence case with a soft backing box", { name: "clean", fontSize: 0.042, outlineWidth: 0.08, backgroundPadding: 0.4, highlightColor: WHITE, outlineColor: [0, 0, 0, 160], backgroundColor: [0, 0, 0, 130] }),
  builtIn("Contrast", "Black on white, for bright footage", { name: "contrast", fontSize: 0.04, outlineWidth: 0.06, backgroundPadding: 0.5, textColor: [17, 17, 17, 255], highlightColor: [190, 24, 93, 255], outlineColor: [255, 255, 255, 220], backgroundColor: [255, 255, 255, 240] }),
  builtIn("Headline", "Very large, high in the frame", { name: "headline", fontSize: 0.068, outlineWidth: 0.16, backgroundPadding: 0.3, placement: "upper", uppercase: true, highlightColor: [250, 204, 21, 255] }),
  builtIn("Karaoke", "The spoken word in green", { name: "karaoke", fontSize: 0.05, outlineWidth: 0.15, uppercase: true, highlightColor: [74, 222, 128, 255] }),
  builtIn("Neon", "Cyan and magenta, for saturated footage", { name: "neon", fontSize: 0.052, outlineWidth: 0.18, uppercase: true, textColor: [34, 211, 238, 255], highlightColor: [232, 121, 249, 255] }),
  builtIn("Reveal", "Words appear as they are spoken", { name: "reveal", fontSize: 0.05, outlineWidth: 0.14, uppercase: true, highlightColor: GOLD }),
  builtIn("Spotlight", "The spoken word on a red block", { name: "spotlight", fontSize: 0.045, outlineWidth: 0, uppercase: true, fontWeight: "black", highlightColor: WHITE, outlineColor: CLEAR, highlightBox: [226, 36, 44, 255], upcomingColor: [214, 214, 214, 255], shadowColor: [0, 0, 0, 45], shadowOffset: 0.03 }),
  builtIn("Subtitle", "Small and plain, out of the way", { name: "subtitle", fontSize: 0.032, outlineWidth: 0.1, highlightColor: WHITE, outlineColor: [0, 0, 0, 190] }),
  builtIn("Ticker", "A small line along the bottom", { name: "ticker", fontSize: 0.03, outlineWidth: 0.12, backgroundPadding: 0.45, uppercase: true, highlightColor: [56, 189, 248, 255], backgroundColor: [15, 23, 42, 200] }),
  builtIn("Warm", "Cream and amber, for warm light", { name: "warm", fontSize: 0.048, outlineWidth: 0.13, textColor: [254, 243, 199, 255], highlightColor: [245, 158, 11, 255], outlineColor: [41, 20, 0, 255] }),
];

/** Every built-in style; lists that show them all keep this order. */
export const CAPTION_STYLES: readonly CaptionStyle[] = BUILT_IN.map(({ style }) => style);

const builtInNamed = (name: string | null | undefined) => BUILT_IN.find(({ style }) => style.name === name);

export const findCaptionStyle = (name: string | null | undefined): CaptionStyle | null => builtInNamed(name)?.style ?? null;

/** What the choosers show; a name with no label is shown as it is. */
export const captionStyleLabel = (name: string): string => builtInNamed(name)?.label ?? name;

export const captionStyleHint = (name: string): string | null => builtInNamed(name)?.hint ?? null;

export const isVisible = (colour: Colour) => colour[3] > 0;

/** The colour of a "#rrggbb" text (the "#" optional, either case, spaces around allowed), or null. */
export function parseColour(text: string | null): Colour | null {
  if (text === null) return null;
  const digits = text.trim().replace(/^#/, "");
  if (!/^[0-9a-fA-F]{6}$/.test(digits)) return null;
  const [red, green, blue] = [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
  return [red, green, blue, 255];
}

export const cssColour = ([red, green, blue, alpha]: Colour, opacity = alpha / 255) =>
  `rgba(${red}, ${green}, ${blue}, ${opacity})`;

// Plain luma on the stored values: the renderer compares them the same way, without a gamma step.
export const tone = ([red, green, blue]: Colour) => (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255;

const toneDistance = (one: Colour, other: Colour) => Math.abs(tone(one) - tone(other));

export const hex = (colour: Colour) =>
  `#${colour
    .slice(0, 3)
    .map((channel) => channel.toString(16).padStart(2, "0"))
    .join("")}`;

export type StyleColourMember =
  "textColor" | "highlightColor" | "outlineColor" | "backgroundColor" | "highlightBox" | "shadowColor";

/** A style's colour as "#rrggbb"; a style that boxes its spoken word shows the box as its highlight. */
export function styleColourHex(name: string, member: StyleColourMember): string {
  const style = findCaptionStyle(name);
  if (!style) return hex(WHITE);
  const boxed = member === "highlightColor" && isVisible(style.highlightBox);
  return hex(boxed ? style.highlightBox : style[member]);
}

/** The spoken word's colour on a brand's box: its own while it stands out, else black or white. */
function wordOnBox(own: Colour, box: Colour): Colour {
  if (toneDistance(own, box) >= MINIMUM_TONE_DISTANCE) return own;
  return toneDistance(BLACK, box) >= toneDistance(WHITE, box) ? BLACK : WHITE;
}

export function applyBrandToStyle(style: CaptionStyle, brand: CaptionBrand): CaptionStyle {
  const text = parseColour(brand.text) ?? style.textColor;
  const outline = parseColour(brand.outline);
  const highlight = parseColour(brand.highlight);
  const boxed = isVisible(style.highlightBox);
  let highlightColor = style.highlightColor;
  if (highlight) highlightColor = boxed ? wordOnBox(style.highlightColor, highlight) : highlight;
  const scale = Math.min(Math.max(brand.scale, BRAND_SCALE_BOUNDS.min), BRAND_SCALE_BOUNDS.max);
  return {
    ...style,
    textColor: text,
    highlightColor,
    highlightBox: boxed && highlight ? highlight : style.highlightBox,
    // An outline in the text's own tone would make the words vanish over a bright frame.
    outlineColor: outline && toneDistance(outline, text) >= MINIMUM_TONE_DISTANCE ? outline : style.outlineColor,
    uppercase: brand.uppercase || style.uppercase,
    fontSize: style.fontSize * scale,
  };
}

/** Whether the brand's outline will be refused for being too close in tone to its text. */
export function brandOutlineTooClose({ text, outline }: Pick<CaptionBrand, "text" | "outline">): boolean {
  const outlineColour = parseColour(outline);
  if (!outlineColour) return false;
  return toneDistance(outlineColour, parseColour(text) ?? WHITE) < MINIMUM_TONE_DISTANCE;
}

/** The colour of word `index` while word `spoken` is being said (null: none is). */
export function captionWordColour(style: CaptionStyle, index: number, spoken: number | null): Colour {
  if (spoken === null || index < spoken) return style.textColor;
  if (index === spoken) return style.highlightColor;
  return style.upcomingColor ?? style.textColor;
}

/**
 * How much wider each gap between neighbouring words must be so that an enlarged
 * spoken word, with its box or outline, does not cover them; null when the style
 * does not enlarge it.
 */
export function spokenWordSpacing(widths: readonly number[], style: CaptionStyle, fontPx: number): number[] | null {
  if (style.highlightScale <= 1) return null;
  let reach = 0;
  if (isVisible(style.highlightBox)) reach = SPOKEN_BOX.paddingX * fontPx;
  else if (isVisible(style.outlineColor)) reach = style.outlineWidth * fontPx;
  const growth = widths.map((width) => ((width + 2 * reach) * (style.highlightScale - 1)) / 2);
  return growth.slice(1).map((next, index) => growth[index] + next);
}
