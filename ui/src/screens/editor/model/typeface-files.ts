// The faces offered to captions and text lines, and which files of their packages
// the build copies into the page's font folder. The engine burns captions from
// the same folder, so it stays flat.

export type TypefaceId =
  "inter" | "poppins" | "montserrat" | "archivo_black" | "anton" | "bebas_neue" | "bangers" | "permanent_marker" | "luckiest_guy";

/** The files of one face as its package names them: one per subset. */
export interface FaceFiles {
  packageName: string;
  /** What the package's file names start with. */
  stem: string;
  /** "wght" for a variable face, else the weight of the one static face taken. */
  variant: string;
  subsets: readonly string[];
}

export interface Face {
  family: string;
  /** The CSS weight range the files answer for. */
  weight: string;
  files: FaceFiles;
}

export interface Typeface extends Face {
  id: TypefaceId;
  label: string;
}

/** Where the page finds the files, from its root. */
export const EDITOR_FONT_FOLDER = "fonts/editor";

const LATIN = ["latin", "latin-ext"] as const;

// A face of one weight answers for every weight, so the browser never thickens it by itself.
export const ONE_WEIGHT = "1 1000";

function oneWeight(id: TypefaceId, label: string, weight: number, subsets: readonly string[] = LATIN): Typeface {
  const stem = label.toLowerCase().replaceAll(" ", "-");
  return {
    id,
    label,
    family: `Quesk ${label}`,
    weight: ONE_WEIGHT,
    files: { packageName: `@fontsource/${stem}`, stem, variant: String(weight), subsets },
  };
}

/** The first is the default, and what an unknown id means. */
export const TYPEFACES: readonly Typeface[] = [
  {
    id: "inter",
    label: "Inter",
    family: "Quesk Inter",
    weight: "100 900",
    files: { packageName: "@fontsource-variable/inter", stem: "inter", variant: "wght", subsets: LATIN },
  },
  oneWeight("poppins", "Poppins", 700),
  oneWeight("montserrat", "Montserrat", 800),
  oneWeight("archivo_black", "Archivo Black", 400),
  oneWeight("anton", "Anton", 400),
  oneWeight("bebas_neue", "Bebas Neue", 400),
  oneWeight("bangers", "Bangers", 400),
  // The package carries no Latin-extended subset of this face.
  oneWeight("permanent_marker", "Permanent Marker", 400, ["latin"]),
  oneWeight("luckiest_guy", "Luckiest Guy", 400),
];

/** The fallback for emoji in every stack; its package splits it into numbered subsets. */
export const EMOJI_FACE: Face = {
  family: "Quesk Noto Emoji",
  weight: ONE_WEIGHT,
  files: {
    packageName: "@fontsource/noto-emoji",
    stem: "noto-emoji",
    variant: "700",
    subsets: Array.from({ length: 11 }, (_, index) => String(index)),
  },
};

export const faceFileName = (files: FaceFiles, subset: string) => `${files.stem}-${subset}-${files.variant}-normal.woff2`;

/** Every file the page's font folder holds, with the package it is copied from. */
export function editorFontFiles(): { packageName: string; file: string }[] {
  return [...TYPEFACES, EMOJI_FACE].flatMap(({ files }) =>
    files.subsets.map((subset) => ({ packageName: files.packageName, file: faceFileName(files, subset) })),
  );
}
