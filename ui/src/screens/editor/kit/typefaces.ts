// The editor's typefaces: their font-face rules, the family list a look draws
// with, and a counter the caption layer follows to measure again once faces arrive.
import interRanges from "@fontsource/inter/unicode.json";
import antonRanges from "@fontsource/anton/unicode.json";
import archivoBlackRanges from "@fontsource/archivo-black/unicode.json";
import bangersRanges from "@fontsource/bangers/unicode.json";
import bebasNeueRanges from "@fontsource/bebas-neue/unicode.json";
import luckiestGuyRanges from "@fontsource/luckiest-guy/unicode.json";
import montserratRanges from "@fontsource/montserrat/unicode.json";
import notoEmojiRanges from "@fontsource/noto-emoji/unicode.json";
import notoSansJpRanges from "@fontsource/noto-sans-jp/unicode.json";
import permanentMarkerRanges from "@fontsource/permanent-marker/unicode.json";
import poppinsRanges from "@fontsource/poppins/unicode.json";
import { useEffect, useState } from "react";
import {
  EDITOR_FACES,
  EDITOR_FONT_FOLDER,
  FALLBACK_FACES,
  type Face,
  faceFileName,
  type Typeface,
  TYPEFACES,
} from "../model/typeface-files";

/** Each package's subsets and the characters they hold. */
const UNICODE_RANGES: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  "@fontsource/inter": interRanges,
  "@fontsource/anton": antonRanges,
  "@fontsource/archivo-black": archivoBlackRanges,
  "@fontsource/bangers": bangersRanges,
  "@fontsource/bebas-neue": bebasNeueRanges,
  "@fontsource/luckiest-guy": luckiestGuyRanges,
  "@fontsource/montserrat": montserratRanges,
  "@fontsource/noto-emoji": notoEmojiRanges,
  "@fontsource/noto-sans-jp": notoSansJpRanges,
  "@fontsource/permanent-marker": permanentMarkerRanges,
  "@fontsource/poppins": poppinsRanges,
};

const STYLE_MARK = "data-quesk-typefaces";

/** The typeface of an id; an unknown id means the first. */
export const typefaceOf = (id: string | null | undefined): Typeface =>
  TYPEFACES.find((typeface) => typeface.id === id) ?? TYPEFACES[0];

/** The characters a subset holds: numbered subsets are bracketed in the packages' tables. */
function unicodeRange(packageName: string, subset: string): string {
  const key = /^\d+$/.test(subset) ? `[${subset}]` : subset;
  const range = UNICODE_RANGES[packageName]?.[key];
  if (!range) throw new Error(`${packageName} has no subset ${subset}`);
  return range;
}

function faceRules({ family, weight, files }: Face): string[] {
  return files.subsets.map(
    (subset) =>
      `@font-face{font-family:"${family}";` +
      `src:url("/${EDITOR_FONT_FOLDER}/${faceFileName(files, subset)}") format("woff2");` +
      `font-weight:${weight};font-style:normal;font-display:block;` +
      `unicode-range:${unicodeRange(files.packageName, subset)};}`,
  );
}

/** One rule per file of every typeface, then the fallback faces'. */
const typefaceRules = (): string => EDITOR_FACES.flatMap(faceRules).join("");

/** Adds the font-face rules to the page once, however often the editor opens. */
export function installTypefaces(page: Document = document): void {
  if (page.head.querySelector(`style[${STYLE_MARK}]`)) return;
  const style = page.createElement("style");
  style.setAttribute(STYLE_MARK, "");
  style.textContent = typefaceRules();
  page.head.append(style);
}

/** The CSS family list a look with this typeface draws in. */
export const fontStack = (id: string | null | undefined): string =>
  [typefaceOf(id).family, ...FALLBACK_FACES.map(({ family }) => family)].map((family) => `"${family}"`).join(", ") +
  ", system-ui, sans-serif";

const hasOneWeight = (typeface: Typeface) => typeface.faces.length === 1;

/** Why the heavy switch is off: the faces in use that have one weight only; null when any has more. */
export function oneWeightNote(ids: readonly string[]): string | null {
  const typefaces = [...new Set(ids.map((id) => typefaceOf(id)))];
  if (typefaces.length === 0 || !typefaces.every(hasOneWeight)) return null;
  const labels = typefaces.map(({ label }) => label).sort();
  if (labels.length === 1) return `${labels[0]} has one weight`;
  return `${labels.slice(0, -1).join(", ")} and ${labels.at(-1)} have one weight each`;
}

let measuringSurface: CanvasRenderingContext2D | null | undefined;

/** Measures a text's width in a CSS font with a canvas of the page's own; null where the page has none to lend. */
export function canvasMeasure(): ((text: string, font: string) => number) | null {
  measuringSurface ??= document.createElement("canvas").getContext("2d");
  const surface = measuringSurface;
  if (!surface) return null;
  return (text, font) => {
    surface.font = font;
    return surface.measureText(text).width;
  };
}

/** Goes up when the page's fonts are ready and whenever more of them finish loading. */
export function useFontReadiness(): number {
  const [readiness, setReadiness] = useState(0);
  useEffect(() => {
    // Older engines and the test page have no font set to follow.
    const fonts = document.fonts as FontFaceSet | undefined;
    if (!fonts) return;
    let live = true;
    const advance = () => {
      if (live) setReadiness((count) => count + 1);
    };
    void fonts.ready.then(advance);
    fonts.addEventListener("loadingdone", advance);
    return () => {
      live = false;
      fonts.removeEventListener("loadingdone", advance);
    };
  }, []);
  return readiness;
}
