// A change's span, cuts and caption edits laid over the document.
import { highlightColour, uncutParts, type WireChange } from "./change";
import type { ClipDocument, StartEnd } from "./document";
import type { CaptionPhrase, CaptionWord } from "./document-captions";
import { lookFromWire } from "./look-wire";
import { range, rounded } from "./view-readers";

function segmentsOf(span: StartEnd, cuts: StartEnd[]) {
  let at = 0;
  return uncutParts(span, cuts).map((part) => {
    const output = range(at, at + part.end - part.start);
    at = output.end;
    return { source: part, output };
  });
}

// Like the engine, a new span or new cuts work the segments out again, cuts held inside the span.
export function applyCuts(document: ClipDocument, change: WireChange, view: ClipDocument) {
  const spanMoved = view.source !== document.source;
  if (!spanMoved && !change.restore_cuts && !change.cuts) return;
  const span = range(view.source.spanStartMs, view.source.spanEndMs);
  const given = change.cuts?.map((cut) => ({ range: range(cut.start_ms, cut.end_ms), reason: "by_hand" }));
  const removals = (change.restore_cuts ? [] : (given ?? view.edit.removals))
    .map((removal) => ({
      ...removal,
      range: range(Math.max(removal.range.start, span.start), Math.min(removal.range.end, span.end)),
    }))
    .filter((removal) => removal.range.end > removal.range.start);
  const cuts = removals.map((removal) => removal.range);
  view.edit = { segments: change.sequence ? view.edit.segments : segmentsOf(span, cuts), removals };
}

const wordKey = (word: CaptionWord) => rounded(word.sourceRange.start);

function applyWordTimes(change: WireChange, phrases: CaptionPhrase[]): CaptionPhrase[] {
  const hidden = new Map((change.word_hidden ?? []).map((item) => [item.source_start_ms, item.hidden]));
  const timing = new Map((change.word_timing ?? []).map((item) => [item.source_start_ms, item]));
  if (!hidden.size && !timing.size) return phrases;
  const moved = phrases.map((phrase) => {
    const words = phrase.words.map((word) => {
      const key = wordKey(word);
      const shift = timing.get(key);
      if (!hidden.has(key) && !shift) return word;
      const out = { ...word, hidden: hidden.get(key) ?? word.hidden };
      if (shift) {
        const start = shift.start_shift_ms - (word.shift?.startMs ?? 0);
        const end = shift.end_shift_ms - (word.shift?.endMs ?? 0);
        out.range = range(word.range.start + start, word.range.end + end);
        out.shift =
          shift.start_shift_ms || shift.end_shift_ms ? { startMs: shift.start_shift_ms, endMs: shift.end_shift_ms } : null;
      }
      return out;
    });
    if (!words.length || words.every((word, i) => word === phrase.words[i])) return phrase;
    const first = words[0].range.start - phrase.words[0].range.start;
    const last = words[words.length - 1].range.end - phrase.words[words.length - 1].range.end;
    return { words, range: range(phrase.range.start + first, phrase.range.end + last) };
  });
  // A caption never runs into the next one.
  return moved.map((phrase, i) => {
    const next = moved[i + 1];
    if (!next || phrase.range.end <= next.range.start) return phrase;
    return { ...phrase, range: range(phrase.range.start, Math.max(phrase.range.start, next.range.start)) };
  });
}

function applyWordLooks(change: WireChange, phrases: CaptionPhrase[], highlights: ClipDocument["captions"]["highlights"]) {
  const index = (item: { phrase: number; word: number }) => `${item.phrase}:${item.word}`;
  const colours = new Map((change.word_colors ?? []).map((item) => [index(item), item.color]));
  const texts = new Map((change.word_text ?? []).map((item) => [index(item), item.text]));
  if (!colours.size && !texts.size) return phrases;
  return phrases.map((phrase, p) => {
    const words = phrase.words.map((word, w) => {
      const key = index({ phrase: p, word: w });
      if (!colours.has(key) && !texts.has(key)) return word;
      const text = texts.get(key) ?? word.text;
      const color = colours.has(key) ? (colours.get(key) ?? highlightColour(text, highlights)) : word.color;
      return { ...word, text, color };
    });
    return words.some((word, i) => word !== phrase.words[i]) ? { ...phrase, words } : phrase;
  });
}

export function applyCaptions(change: WireChange, view: ClipDocument) {
  const present = view.captions;
  const captions = { ...present };
  if (change.caption_style !== undefined) captions.style = change.caption_style;
  if (change.captions_enabled !== undefined) captions.enabled = change.captions_enabled;
  if (change.caption_placement !== undefined) captions.placement = change.caption_placement;
  captions.phrases = applyWordTimes(change, captions.phrases);
  if (change.caption_boundaries) {
    const listed = new Set(change.caption_boundaries.map((item) => item.source_start_ms));
    captions.boundaries = [
      ...captions.boundaries.filter((boundary) => !listed.has(boundary.sourceStartMs)),
      ...change.caption_boundaries
        .filter((item) => item.kind !== "auto")
        .map((item) => ({ sourceStartMs: item.source_start_ms, kind: item.kind })),
    ];
  }
  if (change.caption_highlights) captions.highlights = change.caption_highlights.map((item) => ({ ...item }));
  if (change.caption_look) captions.look = lookFromWire(change.caption_look);
  captions.phrases = applyWordLooks(change, captions.phrases, captions.highlights);
  const touched = (Object.keys(captions) as (keyof typeof captions)[]).some((member) => captions[member] !== present[member]);
  if (touched) view.captions = captions;
}
