// Moving captions in time by shifting their words: captions never overlap their neighbours, never leave the clip,
// never shrink a word below 20 ms and never shift a word more than 10 s from where the engine put it.
import { clamp, snapToFrame } from "./timecode";
import type { EditCommand } from "./change";
import type { StartEnd } from "./document";
import type { CaptionPhrase, CaptionWord, WordShift } from "./document-captions";

/** A word's new shifts; a word's range already holds its present shift. */
export interface WordMove {
  word: CaptionWord;
  startShiftMs: number;
  endShiftMs: number;
}

export interface CaptionMove {
  byMs: number;
  words: WordMove[];
}

export type Blocker = { kind: "clip"; atMs: number } | { kind: "caption"; atMs: number } | { kind: "shift" };

export type MoveTo =
  { kind: "unchanged" } | { kind: "refused"; side: "earlier" | "later"; blocker: Blocker } | { kind: "moved"; move: CaptionMove };

export interface MoveContext {
  frameRate: number | null;
  durationMs: number;
}

export type CaptionEdge = "start" | "end";

export const MAX_SHIFT_MS = 10_000;
export const SHORTEST_WORD_MS = 20;

const shiftOf = (word: CaptionWord): WordShift => word.shift ?? { startMs: 0, endMs: 0 };
const clampShift = (shift: number) => Math.round(clamp(shift, -MAX_SHIFT_MS, MAX_SHIFT_MS));

/** The word timing that moves a caption's start or end edge by `changeMs`; null when nothing moves. */
export function moveCaptionEdge(
  phrases: readonly CaptionPhrase[],
  index: number,
  edge: CaptionEdge,
  changeMs: number,
): WordMove | null {
  const phrase = phrases[index];
  if (!phrase || phrase.words.length === 0 || Math.round(changeMs) === 0) return null;
  if (edge === "start") {
    const word = phrase.words[0];
    const shift = shiftOf(word);
    const earliest = index > 0 ? phrases[index - 1].range.end : 0;
    const start = clamp(word.range.start + changeMs, earliest, word.range.end - SHORTEST_WORD_MS);
    const startShiftMs = clampShift(shift.startMs + start - word.range.start);
    return startShiftMs === shift.startMs ? null : { word, startShiftMs, endShiftMs: shift.endMs };
  }
  const word = phrase.words[phrase.words.length - 1];
  const shift = shiftOf(word);
  const latest = phrases[index + 1]?.range.start ?? Infinity;
  const end = clamp(word.range.end + changeMs, word.range.start + SHORTEST_WORD_MS, latest);
  const endShiftMs = clampShift(shift.endMs + end - word.range.end);
  return endShiftMs === shift.endMs ? null : { word, startShiftMs: shift.startMs, endShiftMs };
}

/** The caption's range after an edge move; its present range when nothing moves. */
export function captionRangeAfterEdgeMove(
  phrases: readonly CaptionPhrase[],
  index: number,
  edge: CaptionEdge,
  changeMs: number,
): StartEnd | null {
  const phrase = phrases[index];
  if (!phrase) return null;
  const move = moveCaptionEdge(phrases, index, edge, changeMs);
  if (!move) return phrase.range;
  const shift = shiftOf(move.word);
  return edge === "start"
    ? { start: move.word.range.start + move.startShiftMs - shift.startMs, end: phrase.range.end }
    : { start: phrase.range.start, end: phrase.range.end + move.endShiftMs - shift.endMs };
}

/** How far a word may reach: from the end of what comes before it to the start of what comes after. */
export function wordBounds(phrases: readonly CaptionPhrase[], phraseIndex: number, wordIndex: number, durationMs: number) {
  const { words } = phrases[phraseIndex];
  const earliest = wordIndex > 0 ? words[wordIndex - 1].range.end : phraseIndex > 0 ? phrases[phraseIndex - 1].range.end : 0;
  const latest =
    wordIndex < words.length - 1
      ? words[wordIndex + 1].range.start
      : phraseIndex < phrases.length - 1
        ? phrases[phraseIndex + 1].range.start
        : durationMs;
  return { earliest, latest };
}

interface Limit {
  ms: number;
  blocker: Blocker;
}

/** How far the selected captions may move together, each way, and what stops them. */
function moveBounds(phrases: readonly CaptionPhrase[], selected: readonly number[], durationMs: number) {
  const chosen = new Set(selected);
  const earlier: Limit[] = [];
  const later: Limit[] = [];
  for (const i of selected) {
    const { words } = phrases[i];
    const [first, last] = [words[0].range.start, words[words.length - 1].range.end];
    if (!chosen.has(i - 1)) {
      const previous = phrases[i - 1];
      earlier.push(
        previous
          ? { ms: previous.range.end - first, blocker: { kind: "caption", atMs: previous.range.end } }
          : { ms: -first, blocker: { kind: "clip", atMs: 0 } },
      );
    }
    if (!chosen.has(i + 1)) {
      const next = phrases[i + 1];
      later.push(
        next
          ? { ms: next.range.start - last, blocker: { kind: "caption", atMs: next.range.start } }
          : { ms: durationMs - last, blocker: { kind: "clip", atMs: durationMs } },
      );
    }
  }
  for (const word of selected.flatMap((i) => phrases[i].words)) {
    const { startMs, endMs } = shiftOf(word);
    earlier.push({ ms: -MAX_SHIFT_MS - Math.min(startMs, endMs), blocker: { kind: "shift" } });
    later.push({ ms: MAX_SHIFT_MS - Math.max(startMs, endMs), blocker: { kind: "shift" } });
  }
  // The first limit found wins a tie.
  const earliest = earlier.reduce((best, limit) => (limit.ms > best.ms ? limit : best));
  const latest = later.reduce((best, limit) => (limit.ms < best.ms ? limit : best));
  return {
    earlier: { ms: Math.min(earliest.ms, 0), blocker: earliest.blocker },
    later: { ms: Math.max(latest.ms, 0), blocker: latest.blocker },
  };
}

const withWords = (phrases: readonly CaptionPhrase[], indexes: readonly number[]) =>
  [...new Set(indexes)].filter((i) => phrases[i]?.words.length > 0).sort((a, b) => a - b);

function shiftedBy(phrases: readonly CaptionPhrase[], selected: readonly number[], byMs: number) {
  const words = selected.flatMap((i) => phrases[i].words);
  return {
    byMs,
    words: words.map((word) => {
      const { startMs, endMs } = shiftOf(word);
      return { word, startShiftMs: startMs + byMs, endShiftMs: endMs + byMs };
    }),
  };
}

/** Move whole captions by `changeMs`, the first one's start landing on the frame grid; null when nothing moves. */
export function moveCaptions(
  phrases: readonly CaptionPhrase[],
  indexes: readonly number[],
  changeMs: number,
  context: MoveContext,
): CaptionMove | null {
  const selected = withWords(phrases, indexes);
  if (selected.length === 0) return null;
  const start = phrases[selected[0]].words[0].range.start;
  const wanted = snapToFrame(start + changeMs, context.frameRate) - start;
  const bounds = moveBounds(phrases, selected, context.durationMs);
  const byMs = Math.round(clamp(wanted, bounds.earlier.ms, bounds.later.ms));
  return byMs === 0 ? null : shiftedBy(phrases, selected, byMs);
}

/** A caption's range after moving it alone, its end held to the next caption's start. */
export function captionRangeAfterMove(
  phrases: readonly CaptionPhrase[],
  index: number,
  changeMs: number,
  context: MoveContext,
): StartEnd | null {
  const phrase = phrases[index];
  if (!phrase) return null;
  const byMs = moveCaptions(phrases, [index], changeMs, context)?.byMs ?? 0;
  const start = phrase.range.start + byMs;
  const nextStart = phrases[index + 1]?.range.start ?? Infinity;
  return { start, end: Math.max(start, Math.min(phrase.range.end + byMs, nextStart)) };
}

/** Move one caption to start at a time: refused with what blocks it rather than moved part of the way. */
export function moveCaptionTo(phrases: readonly CaptionPhrase[], index: number, startMs: number, context: MoveContext): MoveTo {
  const phrase = phrases[index];
  if (!phrase || phrase.words.length === 0) return { kind: "unchanged" };
  const wanted = Math.round(snapToFrame(startMs, context.frameRate) - phrase.words[0].range.start);
  if (wanted === 0) return { kind: "unchanged" };
  const bounds = moveBounds(phrases, [index], context.durationMs);
  if (wanted < bounds.earlier.ms) return { kind: "refused", side: "earlier", blocker: bounds.earlier.blocker };
  if (wanted > bounds.later.ms) return { kind: "refused", side: "later", blocker: bounds.later.blocker };
  return { kind: "moved", move: shiftedBy(phrases, [index], wanted) };
}

/** The move as one undoable edit, one word timing per word. */
export function moveAsEdit(move: CaptionMove, describing: string): EditCommand {
  return { kind: "batch", describing, commands: move.words.map((word) => ({ kind: "wordTiming", ...word })) };
}
