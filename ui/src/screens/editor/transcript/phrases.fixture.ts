import type { CaptionPhrase } from "../model/document-captions";

/**
 * Caption phrases from texts, one word every 500 ms (400 ms long), clip time equal to recording
 * time; "~" before a word leaves it out of the captions.
 */
export function phrasesOf(...texts: string[]): CaptionPhrase[] {
  let at = 0;
  return texts.map((text, p) => {
    const words = text.split(" ").map((raw, index) => {
      const range = { start: at, end: at + 400 };
      at += 500;
      const hidden = raw.startsWith("~");
      return { phrase: p, index, text: hidden ? raw.slice(1) : raw, range, sourceRange: range, color: null, hidden, shift: null };
    });
    return { range: { start: words[0].range.start, end: words[words.length - 1].range.end }, words };
  });
}
