// The faces offered to captions and text lines, and which files of their packages
// the build copies into the page's font folder. The engine burns captions from
// the same folder, so it stays flat; both read the faces from drawing.json.
import drawing from "./drawing.json";

export type TypefaceId =
  "inter" | "poppins" | "montserrat" | "archivo_black" | "anton" | "bebas_neue" | "bangers" | "permanent_marker" | "luckiest_guy";

/** The files of one face as its package names them: one per subset. */
export interface FaceFiles {
  packageName: string;
  /** What the package's file names start with. */
  stem: string;
  /** The weight of the static face taken. */
  variant: string;
  subsets: readonly string[];
}

export interface Face {
  family: string;
  /** The CSS weight range the files answer for. */
  weight: string;
  files: FaceFiles;
}

export interface Typeface {
  id: TypefaceId;
  label: string;
  family: string;
  /** One face a weight the typeface has; the engine picks the same file for a weight as the page. */
  faces: readonly Face[];
  /** The height of a line in em: the font's Windows ascent and descent, which libass sizes a font by. */
  cell: number;
  /** How far below the page's own baseline libass puts the glyphs, in em. */
  drop: number;
}

/** Where the page finds the files, from its root. */
export const EDITOR_FONT_FOLDER = "fonts/editor";

// A face of one weight answers for every weight, so the browser never thickens it by itself.
export const ONE_WEIGHT = "1 1000";

/** The first is the default, and what an unknown id means. */
export const TYPEFACES: readonly Typeface[] = drawing.typefaces.map((typeface) => {
  const family = `Quesk ${typeface.label}`;
  const files = (weight: number): FaceFiles => ({
    packageName: typeface.package,
    stem: typeface.stem,
    variant: String(weight),
    subsets: typeface.subsets,
  });
  return {
    id: typeface.id as TypefaceId,
    label: typeface.label,
    family,
    faces: typeface.faces.map(({ weight }) => ({
      family,
      weight: typeface.faces.length === 1 ? ONE_WEIGHT : String(weight),
      files: files(weight),
    })),
    cell: typeface.cell,
    drop: typeface.drop,
  };
});

/**
 * The faces every stack falls back to, in order, for letters its typeface lacks (emoji, Japanese);
 * the engine's libass falls back to the same files. Their packages split them into numbered subsets.
 */
export const FALLBACK_FACES: readonly Face[] = drawing.fallbacks.map((fallback) => ({
  family: `Quesk ${fallback.label}`,
  weight: ONE_WEIGHT,
  files: {
    packageName: fallback.package,
    stem: fallback.stem,
    variant: String(fallback.weight),
    subsets: [...Array.from({ length: fallback.numberedSubsets }, (_, index) => String(index)), ...fallback.subsets],
  },
}));

/**
 * The fontconfig file the build puts beside the engine's fonts: libass in ffmpeg falls back through
 * fontconfig, which this points at the fallback faces only, in their order.
 */
export function fallbackFontConfig(): string {
  const files = drawing.fallbacks.map(({ stem }) => `<glob>*/${stem}-*</glob>`).join("");
  const families = drawing.fallbacks.map(({ name }) => `<family>${name}</family>`).join("");
  return [
    '<?xml version="1.0"?>',
    '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
    "<fontconfig>",
    '  <dir prefix="relative">.</dir>',
    '  <cachedir prefix="xdg">fontconfig</cachedir>',
    `  <selectfont><rejectfont><glob>*</glob></rejectfont><acceptfont>${files}</acceptfont></selectfont>`,
    `  <alias binding="strong"><family>sans-serif</family><prefer>${families}</prefer></alias>`,
    "</fontconfig>",
    "",
  ].join("\n");
}

export const faceFileName = (files: FaceFiles, subset: string) => `${files.stem}-${subset}-${files.variant}-normal.woff2`;

/** Every face of every typeface, then the fallback faces. */
export const EDITOR_FACES: readonly Face[] = [...TYPEFACES.flatMap(({ faces }) => faces), ...FALLBACK_FACES];

/** Every file the page's font folder holds, with the package it is copied from. */
export function editorFontFiles(): { packageName: string; file: string }[] {
  return EDITOR_FACES.flatMap(({ files }) =>
    files.subsets.map((subset) => ({ packageName: files.packageName, file: faceFileName(files, subset) })),
  );
}
