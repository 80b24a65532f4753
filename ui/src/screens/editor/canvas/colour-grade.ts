// A piece's colour grade as the preview draws it: one colour matrix per grade,
// named so that pieces with the same grade share one filter.
import type { ColourGrade } from "../model/document-frame";

export interface GradeFilter {
  /** An id fit for `url(#…)`: built from numbers and a known look only. */
  name: string;
  /** Four rows of five, as an SVG colour matrix takes them. */
  matrix: number[];
}

const LUMA = [0.2126, 0.7152, 0.0722] as const;
const EXPOSURE_STOPS = 2;
const WARMTH_SHIFT = 0.08;

interface Adjusted {
  contrast: number;
  saturation: number;
  warmth: number;
  /** How far the blacks are lifted. */
  lift: number;
}

const LOOKS: Readonly<Record<string, (values: Adjusted) => Adjusted>> = {
  warm: (values) => ({ ...values, warmth: values.warmth + 0.35 }),
  cool: (values) => ({ ...values, warmth: values.warmth - 0.35 }),
  mono: (values) => ({ ...values, saturation: 0 }),
  vivid: (values) => ({ ...values, saturation: values.saturation * 1.35, contrast: values.contrast * 1.1 }),
  film: ({ contrast, saturation, warmth, lift }) => ({
    contrast: contrast * 0.9,
    saturation: saturation * 0.85,
    warmth: warmth + 0.1,
    lift: lift + 0.04,
  }),
};

const knownLook = (look: string | null): string | null => (look !== null && Object.hasOwn(LOOKS, look) ? look : null);

// Six decimals keep the matrix text short; a negative zero would print as "-0".
const rounded = (value: number) => Math.round(value * 1e6) / 1e6 + 0;

const isDefaultGrade = ({ exposure, contrast, saturation, warmth, look }: ColourGrade) =>
  exposure === 0 && contrast === 1 && saturation === 1 && warmth === 0 && look === null;

function gradeMatrix(grade: ColourGrade): number[] {
  const gain = 2 ** Math.min(Math.max(grade.exposure, -EXPOSURE_STOPS), EXPOSURE_STOPS);
  const start: Adjusted = { contrast: grade.contrast, saturation: grade.saturation, warmth: grade.warmth, lift: 0 };
  const look = knownLook(grade.look);
  const { contrast, saturation, warmth, lift } = look === null ? start : LOOKS[look](start);
  const scale = (1 - lift) * contrast * gain;
  const shifted = (value: number) => (1 - lift) * (contrast * value + 0.5 * (1 - contrast)) + lift;
  const offsets = [shifted(WARMTH_SHIFT * warmth), shifted(0), shifted(-WARMTH_SHIFT * warmth)];
  const mixed = (row: number, column: number) => (1 - saturation) * LUMA[column] + (row === column ? saturation : 0);
  const rows = [0, 1, 2].flatMap((row) => {
    const weights = [0, 1, 2].map((column) => mixed(row, column));
    const offset = weights.reduce((sum, weight, column) => sum + weight * offsets[column], 0);
    return [...weights.map((weight) => weight * scale), 0, offset];
  });
  return [...rows, 0, 0, 0, 1, 0].map(rounded);
}

/** The filter a piece is drawn through; null for the default grade, which is drawn as it is. */
export function gradeFilter(grade: ColourGrade): GradeFilter | null {
  if (isDefaultGrade(grade)) return null;
  const values = [grade.exposure, grade.contrast, grade.saturation, grade.warmth].map((value) => Math.round(value * 1000));
  // A look the preview does not know changes nothing, so it shares the plain filter.
  const name = `quesk-grade-${values.join("_")}-${knownLook(grade.look) ?? "none"}`;
  return { name, matrix: gradeMatrix(grade) };
}
