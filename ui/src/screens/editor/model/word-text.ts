// How a caption word's text is compared and rewritten: by its letters and digits, keeping the
// punctuation around it.

const EDGE_PUNCTUATION = /^([^\p{L}\p{N}]*)(.*?)([^\p{L}\p{N}]*)$/su;

function splitEdges(text: string): { before: string; core: string; after: string } {
  const [, before, core, after] = EDGE_PUNCTUATION.exec(text) ?? ["", "", text, ""];
  return { before, core, after };
}

/** A word's text without the punctuation around it. */
export const wordCore = (text: string) => splitEdges(text).core;

/** A word's text without the punctuation around it, in lower case. */
export const normaliseWord = (text: string) => wordCore(text).toLowerCase();

/** `replacement` put inside the old word's own leading and trailing punctuation. */
export function replaceKeepingPunctuation(oldText: string, replacement: string): string {
  const { core } = splitEdges(replacement);
  if (!core) return replacement;
  const { before, after } = splitEdges(oldText);
  return `${before}${core}${after}`;
}
