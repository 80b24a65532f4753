// How well a search matches a command: whole-word hits first, then letters in order.

const SEPARATORS = new Set([" ", ".", "-", "_", "/"]);
const startsWord = (text: string, at: number) => at === 0 || SEPARATORS.has(text[at - 1]);

/** The score of a query against a text, or null when it does not match; an empty query scores 0. */
export function scoreText(query: string, text: string): number | null {
  const q = query.trim().toLowerCase();
  const t = text.toLowerCase();
  if (q === "") return 0;
  let score = 0;
  const whole = t.indexOf(q);
  if (whole >= 0) score += 40 + (startsWord(t, whole) ? 8 : 0);
  let from = 0;
  let previous = -2;
  for (const ch of q) {
    if (ch === " ") continue;
    const at = t.indexOf(ch, from);
    if (at < 0) return null;
    score += 1 + (startsWord(t, at) ? 8 : 0) + (at === previous + 1 ? 5 : 0);
    previous = at;
    from = at + 1;
  }
  return score - t.length / 100;
}

/** A command scores by its label, or else by its label and more about it (its category, its keys), far below. */
export function commandScore(query: string, label: string, more: string): number | null {
  const byLabel = scoreText(query, label);
  if (byLabel !== null) return byLabel;
  const byBoth = scoreText(query, `${label} ${more}`);
  return byBoth === null ? null : byBoth - 100;
}

/** The items that match, best first, ties in their given order; an empty query keeps the order. */
export function rank<T>(items: readonly T[], query: string, score: (item: T) => number | null): T[] {
  if (query.trim() === "") return [...items];
  return items
    .map((item, index) => ({ item, index, score: score(item) }))
    .filter((x): x is { item: T; index: number; score: number } => x.score !== null)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((x) => x.item);
}
