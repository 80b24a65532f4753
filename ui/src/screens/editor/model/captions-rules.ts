// The captions panel's rules: key words, highlights, vocabulary, subtitle files and the effect rows.
import { type CaptionStyle, hex, isVisible, PLACEMENT_ANCHORS } from "@/lib/caption-styles";
import { normaliseWord, replaceKeepingPunctuation, wordCore } from "./word-text";
import type { EditCommand } from "./change";
import type { Waveform } from "./document-layers";
import type { CaptionHighlight, CaptionLook, CaptionPhrase, CaptionWord } from "./document-captions";
import { speechLevels } from "./audio-model";

export interface WordPlace {
  phrase: number;
  word: number;
}

export const DEFAULT_KEY_WORD_COLOUR = "#ffd60a";
const LOUDER_BY_DB = 6;

/** The key-word and highlight colour: the look's highlight colour, else gold. */
export const keyWordColour = (look: Pick<CaptionLook, "highlightColor"> | null) =>
  look?.highlightColor ?? DEFAULT_KEY_WORD_COLOUR;

/** A word's loudest level over the windows its recording range covers, or null. */
function loudestDb(word: CaptionWord, waveform: Waveform | null, spanStartMs: number): number | null {
  const levels = speechLevels(waveform);
  if (!levels) return null;
  const first = Math.max(0, Math.floor((word.sourceRange.start - spanStartMs) / levels.windowMs));
  const last = Math.max(0, Math.ceil((word.sourceRange.end - spanStartMs) / levels.windowMs));
  const covered = levels.levelsDb.slice(first, last).filter((level): level is number => level !== null);
  return covered.length > 0 ? Math.max(...covered) : null;
}

const mean = (values: readonly number[]) => values.reduce((sum, value) => sum + value, 0) / values.length;
const isFirstPersonI = (core: string) => core === "I" || core.startsWith("I’") || core.startsWith("I'");

/** The score of every word of a phrase as a key word. */
export function keyWordScores(phrase: CaptionPhrase, waveform: Waveform | null, spanStartMs: number): number[] {
  const levels = phrase.words.map((word) => loudestDb(word, waveform, spanStartMs));
  return phrase.words.map((word, i) => {
    const core = wordCore(word.text);
    let score = 0;
    if (/\p{N}/u.test(core)) score += 3;
    if ([...core].length >= 2 && /\p{L}/u.test(core) && core === core.toUpperCase()) score += 2;
    const afterSentence = i > 0 && /[.!?]$/.test(phrase.words[i - 1].text);
    if (i > 0 && !afterSentence && /^\p{Lu}/u.test(core) && !isFirstPersonI(core)) score += 2;
    const level = levels[i];
    const others = levels.filter((other, j): other is number => j !== i && other !== null);
    if (level !== null && others.length > 0 && level - mean(others) >= LOUDER_BY_DB) score += 1;
    return score;
  });
}

/** "Pick them for me": one key word a phrase at most, the first of the best shown words scoring above 0. */
export function pickKeyWords(phrases: readonly CaptionPhrase[], waveform: Waveform | null, spanStartMs: number): WordPlace[] {
  return phrases.flatMap((phrase, p) => {
    const scores = keyWordScores(phrase, waveform, spanStartMs);
    let best: number | null = null;
    phrase.words.forEach((word, w) => {
      if (!word.hidden && scores[w] > 0 && (best === null || scores[w] > scores[best])) best = w;
    });
    return best === null ? [] : [{ phrase: p, word: best }];
  });
}

export const REGROUPED_WHILE_ASKING = "The captions were regrouped while the answer came. Ask again.";

/** The host's picks as words of the clip, or the regrouped notice when the phrases changed meanwhile. */
export function keyWordsFromAnswer(
  picks: readonly unknown[],
  phrases: readonly CaptionPhrase[],
  wordCountsAsked: readonly number[],
): WordPlace[] | { status: string } {
  const counts = phrases.map((phrase) => phrase.words.length);
  if (counts.length !== wordCountsAsked.length || counts.some((count, i) => count !== wordCountsAsked[i])) {
    return { status: REGROUPED_WHILE_ASKING };
  }
  const isIndex = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 0;
  return picks.flatMap((pick) => {
    if (typeof pick !== "object" || pick === null) return [];
    const { phrase, word } = pick as Record<string, unknown>;
    if (!isIndex(phrase) || !isIndex(word)) return [];
    const found = phrases[phrase]?.words[word];
    return found && !found.hidden ? [{ phrase, word }] : [];
  });
}

export type ColourWord = Extract<EditCommand, { kind: "colourWord" }>;
export type CorrectWord = Extract<EditCommand, { kind: "correctWord" }>;

const plural = (count: number, noun: string) => `${count} ${noun}${count === 1 ? "" : "s"}`;

/** Lighting up the chosen words: the colouring to run (null when nothing changes) and the status. */
export function lightUpKeyWords(
  chosen: readonly WordPlace[],
  phrases: readonly CaptionPhrase[],
  colour: string,
): { commands: ColourWord[] | null; status: string } {
  if (chosen.length === 0) return { commands: null, status: "Nothing stood out." };
  const changing = chosen.filter(({ phrase, word }) => phrases[phrase].words[word].color?.toLowerCase() !== colour.toLowerCase());
  if (changing.length === 0) return { commands: null, status: "Those are lit up already." };
  return {
    commands: changing.map(({ phrase, word }) => ({ kind: "colourWord", phrase, word, color: colour })),
    status: `Lit up ${plural(changing.length, "word")}.`,
  };
}

/** The highlights with a typed word added, or null when it is empty or there already. */
export function withHighlight(highlights: readonly CaptionHighlight[], typed: string, colour: string): CaptionHighlight[] | null {
  const text = normaliseWord(typed);
  if (!text || highlights.some((entry) => normaliseWord(entry.text) === text)) return null;
  return [...highlights, { text, color: colour }];
}

export const withoutHighlight = (highlights: readonly CaptionHighlight[], text: string) =>
  highlights.filter((entry) => entry.text !== text);

export interface VocabularyEntry {
  id: string;
  heard: string;
  meant: string;
}

/** The corrections the vocabulary offers for this clip, hidden words included. */
export function vocabularyCorrections(phrases: readonly CaptionPhrase[], entries: readonly VocabularyEntry[]): CorrectWord[] {
  return phrases.flatMap((phrase, p) =>
    phrase.words.flatMap((word, w) => {
      const entry = entries.find((each) => each.heard === normaliseWord(word.text));
      if (!entry) return [];
      const text = replaceKeepingPunctuation(word.text, entry.meant);
      return text === word.text ? [] : [{ kind: "correctWord" as const, phrase: p, word: w, text }];
    }),
  );
}

export const putRightLabel = (count: number) => `Put right ${plural(count, "word")} in this clip`;

export interface SubtitleLine {
  start: number;
  end: number;
  text: string;
}

/** One line per phrase with shown words: from the first shown word's start to the last one's end. */
export function subtitleLines(phrases: readonly CaptionPhrase[]): SubtitleLine[] {
  return phrases.flatMap((phrase) => {
    const shown = phrase.words.filter((word) => !word.hidden);
    const text = shown.map((word) => word.text).join(" ");
    if (shown.length === 0 || !text.trim()) return [];
    return [{ start: Math.round(shown[0].range.start), end: Math.round(shown[shown.length - 1].range.end), text }];
  });
}

function subtitleTime(ms: number, separator: "," | "."): string {
  const two = (n: number) => String(n).padStart(2, "0");
  const hours = Math.floor(ms / 3_600_000);
  const minutes = Math.floor(ms / 60_000) % 60;
  const seconds = Math.floor(ms / 1000) % 60;
  return `${two(hours)}:${two(minutes)}:${two(seconds)}${separator}${String(ms % 1000).padStart(3, "0")}`;
}

export type SubtitleFormat = "srt" | "vtt";

const escapeVtt = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export function subtitleText(lines: readonly SubtitleLine[], format: SubtitleFormat): string {
  if (format === "srt") {
    return lines
      .map((line, i) => `${i + 1}\n${subtitleTime(line.start, ",")} --> ${subtitleTime(line.end, ",")}\n${line.text}\n`)
      .join("\n");
  }
  const cues = lines.map(
    (line) => `${subtitleTime(line.start, ".")} --> ${subtitleTime(line.end, ".")}\n${escapeVtt(line.text)}\n`,
  );
  return ["WEBVTT\n", ...cues].join("\n");
}

// eslint-disable-next-line no-control-regex
const NOT_IN_FILE_NAMES = /[\\/:*?"<>|\u0000-\u001f\u007f]+/g;
const LONGEST_NAME = 100;

export function subtitleFileName(title: string, rank: number, language: string | null, format: SubtitleFormat): string {
  const cleaned = title.replace(NOT_IN_FILE_NAMES, " ").replace(/\s+/g, " ").trim();
  const base = [...cleaned].slice(0, LONGEST_NAME).join("").trim() || `Clip ${rank}`;
  return `${base}${language ? `.${language}` : ""}.${format}`;
}

const MOST_TRANSLATED_LINES = 400;
const LONGEST_TRANSLATED_LINE = 2000;
export const TOO_LONG_TO_TRANSLATE = "This clip is too long to translate in one go.";
export const CAPTIONS_CHANGED = "The captions changed while they were being translated. Try again.";
export const CLIP_CHANGED = "The clip changed while it was being translated. Save subtitles again once your changes are saved.";

/** Why "Save subtitles" cannot run, or null. */
export function saveSubtitlesReason(state: {
  prepared: boolean;
  saved: boolean;
  language: string | null;
  editable: boolean;
  lines: readonly SubtitleLine[];
}): string | null {
  if (!state.prepared) return "Available once the clip has been prepared.";
  if (!state.saved) return "Wait for your changes to finish saving.";
  if (!state.language) return null;
  if (!state.editable) return "This clip was made on another machine, and its subtitles are translated there.";
  const tooLong =
    state.lines.length > MOST_TRANSLATED_LINES || state.lines.some((line) => [...line.text].length > LONGEST_TRANSLATED_LINE);
  return tooLong ? TOO_LONG_TO_TRANSLATE : null;
}

/** The clip as it stands when a translation answers. */
export interface SubtitlesNow {
  saved: boolean;
  lines: readonly SubtitleLine[];
}

/**
 * Translates the lines' texts; the answer is refused when the clip was changed or its captions
 * differ from those sent. A line answered empty keeps its own text.
 */
export async function translateLines(
  lines: readonly SubtitleLine[],
  language: string,
  translate: (texts: string[], into: string) => Promise<string[]>,
  now: () => SubtitlesNow,
): Promise<SubtitleLine[]> {
  const sent = lines.map((line) => line.text);
  const answer = await translate(sent, language);
  const after = now();
  if (!after.saved) throw new Error(CLIP_CHANGED);
  const unchanged = after.lines.length === sent.length && after.lines.every((line, i) => line.text === sent[i]);
  if (!unchanged || answer.length !== sent.length) throw new Error(CAPTIONS_CHANGED);
  return lines.map((line, i) => ({ ...line, text: answer[i].replace(/\s*[\r\n]+\s*/g, " ").trim() || line.text }));
}

export type EffectMember = "outlineColor" | "shadowColor" | "backgroundColor" | "upcomingColor" | "highlightBox";

/** The look members the effect rows read and write; a colour is "#rrggbb", "none", or null for the style's. */
export type EffectLook = Pick<CaptionLook, EffectMember | "outlineWidth">;

const drawsEffect = (style: CaptionStyle, member: EffectMember) =>
  member === "upcomingColor" ? style.upcomingColor !== null : isVisible(style[member]);

const ownColour = (look: EffectLook, member: EffectMember) => {
  const colour = look[member];
  return colour && colour !== "none" ? colour : null;
};

/** One effect row: on when the merged look draws it, with the colour it shows. */
export function effectRow(
  member: EffectMember,
  look: EffectLook,
  style: CaptionStyle | null,
  merged: CaptionStyle | null,
): { on: boolean; colour: string } {
  const styleColour = style && drawsEffect(style, member) ? style[member] : null;
  const colour = ownColour(look, member) ?? (styleColour ? hex(styleColour) : "#000000");
  return { on: merged ? drawsEffect(merged, member) : ownColour(look, member) !== null, colour };
}

/** The look change of switching a row: on gives the style's own (null) when it draws it, else the shown colour. */
export function switchEffect(
  member: EffectMember,
  on: boolean,
  look: EffectLook,
  style: CaptionStyle | null,
): Partial<EffectLook> {
  if (!on) return { [member]: "none" };
  if (style && drawsEffect(style, member)) return { [member]: null };
  return { [member]: effectRow(member, look, style, null).colour };
}

/** The look change of picking a row's colour; an outline given a colour loses a width of exactly 0. */
export function pickEffectColour(member: EffectMember, colour: string, look: EffectLook): Partial<EffectLook> {
  if (member === "outlineColor" && colour !== "none" && look.outlineWidth === 0) {
    return { outlineColor: colour, outlineWidth: null };
  }
  return { [member]: colour };
}

/** The "Spacing" value: the face's own at 0, else a signed percentage. */
export function spacingText(tracking: number | null): string {
  if (!tracking) return "The face’s own";
  const percent = Math.round(tracking * 100);
  return `${percent > 0 ? "+" : ""}${percent}%`;
}

/** "Height in the frame" as a whole percentage: the clip's placement, else the style's anchor, else 72 %. */
export function placementPercent(placement: number | null, style: CaptionStyle | null): number {
  return Math.round((placement ?? (style ? PLACEMENT_ANCHORS[style.placement] : PLACEMENT_ANCHORS.lower_third)) * 100);
}
