// Whether a brand outline can be told apart from the caption text. The
// renderer refuses an outline closer in tone than this and keeps the style's.

const MINIMUM_TONE_DISTANCE = 0.25;
const WHITE = [255, 255, 255] as const;

/** Red, green and blue of a "#rrggbb" text (the "#" optional, spaces around allowed), or null. */
export function parseColour(text: string | null): readonly [number, number, number] | null {
  if (text === null) return null;
  const digits = text.trim().replace(/^#/, "");
  if (!/^[0-9a-fA-F]{6}$/.test(digits)) return null;
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as [number, number, number];
}

const tone = ([red, green, blue]: readonly [number, number, number]) => (0.2126 * red + 0.7152 * green + 0.0722 * blue) / 255;

export function brandOutlineTooClose(text: string | null, outline: string | null): boolean {
  const outlineColour = parseColour(outline);
  if (!outlineColour) return false;
  return Math.abs(tone(outlineColour) - tone(parseColour(text) ?? WHITE)) < MINIMUM_TONE_DISTANCE;
}
