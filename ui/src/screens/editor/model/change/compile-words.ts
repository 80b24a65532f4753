// Compilers of edits to caption words found by where they start: hiding, timing, breaks.
import type { CaptionWord } from "../document-captions";
import { type BreakKind, type WireChange } from "./wire";
import { ms, same } from "./wire-forms";
import { compileWordList, wordByKey, wordKey } from "./words";
import { entry, type Compilers } from "./compiler";

export const wordsCompilers: Compilers<"hideWords" | "wordTiming" | "captionBoundary"> = {
  hideWords(command, view) {
    const changing = compileWordList(view, command.words, (word) => (word.hidden === command.hidden ? null : word));
    if (!changing.length) return null;
    const listed = (hidden: (word: CaptionWord) => boolean) =>
      changing.map((word) => ({ source_start_ms: wordKey(word), hidden: hidden(word) }));
    return entry(
      command.hidden ? "taking words out of the captions" : "putting words back in the captions",
      { word_hidden: listed(() => command.hidden) },
      { word_hidden: listed((word) => word.hidden) },
    );
  },
  wordTiming(command, view) {
    const key = wordKey(command.word);
    const word = wordByKey(view, key);
    if (!word) return null;
    const wanted = { start: ms(command.startShiftMs), end: ms(command.endShiftMs) };
    const present = { start: word.shift?.startMs ?? 0, end: word.shift?.endMs ?? 0 };
    if (same(wanted, present)) return null;
    const timing = (shift: { start: number; end: number }): WireChange => ({
      word_timing: [{ source_start_ms: key, start_shift_ms: shift.start, end_shift_ms: shift.end }],
    });
    return entry(
      wanted.start === 0 && wanted.end === 0 ? "resetting a word’s timing" : "retiming a word",
      timing(wanted),
      timing(present),
    );
  },
  captionBoundary(command, view) {
    const key = wordKey(command.word);
    const present = (view.captions.boundaries.find((boundary) => boundary.sourceStartMs === key)?.kind ?? "auto") as BreakKind;
    if (present === command.to) return null;
    const describing = { split: "splitting a caption", join: "joining captions", auto: "resetting a caption break" }[command.to];
    return entry(
      describing,
      { caption_boundaries: [{ source_start_ms: key, kind: command.to }] },
      { caption_boundaries: [{ source_start_ms: key, kind: present }] },
    );
  },
};
