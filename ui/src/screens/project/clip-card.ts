// What a clip card shows of one shape of a moment, worked out from its clip record.
import type { Clip, ClipContribution, ClipVerdict } from "@/lib/bridge/types";
import { playedMs } from "@/lib/clip-length";
import { countWithNoun, formatClock } from "@/lib/format";
import { LAYOUTS } from "@/lib/run-options";
import { explanationOf } from "./project-view";

export interface ClipShapeView {
  id: string;
  rank: number;
  start_ms: number;
  end_ms: number;
  removed_ms: number;
  score: number;
  excerpt: string;
  layout: string;
  aspect_ratio: string;
  title: string | null;
  description: string | null;
  hashtags: string[];
  prompt_match: string | null;
  verdict: ClipVerdict | null;
  duration_ms: number;
  played_ms: number;
  layout_fallback: unknown;
  warnings: string[];
  signals: ClipContribution[];
  recogniser: string | null;
  available: boolean;
}

export function shapeView(clip: Clip): ClipShapeView {
  const { warnings, contributions, recogniser } = explanationOf(clip);
  return {
    id: `${clip.rank}-${clip.aspect_ratio}`,
    rank: clip.rank,
    start_ms: clip.start_ms,
    end_ms: clip.end_ms,
    removed_ms: clip.removed_ms,
    score: clip.score,
    excerpt: clip.excerpt,
    layout: clip.layout,
    aspect_ratio: clip.aspect_ratio,
    title: clip.title ?? null,
    description: clip.description ?? null,
    hashtags: clip.hashtags,
    prompt_match: clip.prompt_match ?? null,
    verdict: clip.verdict ?? null,
    duration_ms: Math.max(0, clip.end_ms - clip.start_ms),
    played_ms: playedMs(clip),
    layout_fallback: clip.layout_fallback ?? null,
    warnings,
    signals: contributions,
    recogniser,
    available: clip.path !== "",
  };
}

export const displayName = (shape: Pick<ClipShapeView, "title" | "rank">) => shape.title || `Clip ${shape.rank}`;

/** The shape `step` places on from `index`, going round. */
export const shapeAfter = (index: number, step: number, count: number) => (index + step + count) % count;

/** The shown shape's index, or the first when that shape is gone. */
export const shownIndex = (index: number, count: number) => (index < count ? index : 0);

export const HIGH_SCORE = 0.7;

/** What the badge says, and whether it stands out. */
export function scoreBadge(shape: ClipShapeView, named: boolean, joined: number | null): { text: string; high: boolean } {
  if (joined !== null) return { text: "Your ranges, joined", high: false };
  if (named) return { text: "Your range", high: false };
  return { text: shape.score.toFixed(2), high: shape.score >= HIGH_SCORE };
}

export const hasExplanation = (shape: ClipShapeView, joined: number | null) =>
  shape.signals.length > 0 || Boolean(shape.prompt_match) || shape.recogniser !== null || shape.removed_ms > 0 || joined !== null;

export const timesLine = (shape: ClipShapeView) =>
  `${formatClock(shape.start_ms)} – ${formatClock(shape.end_ms)} · ${formatClock(shape.played_ms)}`;

/** The short name of a layout; an unknown one with its underscores as spaces. */
export const layoutLabel = (layout: string) =>
  LAYOUTS.find((choice) => choice.value === layout)?.label ?? layout.replaceAll("_", " ");

const seconds = (ms: number) => (ms / 1000).toFixed(1);

const PACKAGED_RECOGNISER = "pocketsphinx-en-us";

/** The recogniser that heard a clip's words, as the card names it. */
export function recogniserLabel(name: string): string {
  if (name === PACKAGED_RECOGNISER) return "The built-in English recogniser";
  const whisper = /^whisper (.+)$/.exec(name);
  return whisper ? `Whisper ${whisper[1]}` : name;
}

/** What the explanation says about time left out, as a label and its value; null when nothing was. */
export function leftOut(shape: ClipShapeView, joined: number | null): { label: string; value: string } | null {
  if (joined !== null) {
    const between = shape.removed_ms > 0 ? `, ${seconds(shape.removed_ms)}s left out between them` : "";
    return { label: "Joined from", value: `${countWithNoun(joined, "range")}${between}` };
  }
  if (shape.removed_ms > 0) return { label: "Trimmed out", value: `${seconds(shape.removed_ms)}s of dead air and filler` };
  return null;
}

const FRAME_TOO_SQUARE = "frame_too_square";

/** Why the layout asked for gave way to the one used; null when it did not. */
export function fallbackSentence(shape: ClipShapeView): string | null {
  const fallback = shape.layout_fallback;
  if (fallback === null || fallback === undefined) return null;
  const { asked, reason } =
    typeof fallback === "string" ? { asked: fallback, reason: null } : (fallback as { asked?: unknown; reason?: unknown });
  if (typeof asked !== "string") return null;
  const need = reason === FRAME_TOO_SQUARE ? "a taller frame" : (LAYOUTS.find((choice) => choice.value === asked)?.needs ?? null);
  const used = layoutLabel(shape.layout);
  return need
    ? `${layoutLabel(asked)} needs ${need}, so this clip uses ${used}.`
    : `${layoutLabel(asked)} could not be drawn here, so this clip uses ${used}.`;
}

/** A verdict button's tooltip: a verdict covers every shape of the moment. */
export const verdictTip = (label: string, shapes: number) =>
  shapes > 1 ? `${label}. Covers all ${countWithNoun(shapes, "shape")} of this moment` : label;

/** What a rename sends: the trimmed text, null for blank; undefined when it equals the title. */
export function renamed(typed: string, title: string | null): string | null | undefined {
  const next = typed.trim() === "" ? null : typed.trim();
  return next === (title ?? null) ? undefined : next;
}

/** A skeleton's pulse delay, so that a row of six ripples. */
export const rippleDelayMs = (number: number) => ((number - 1) % 6) * 140;
