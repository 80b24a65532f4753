/** Hashtags as typed: split at spaces and commas, a leading "#" taken off, empty ones dropped. */
export function hashtagsOf(text: string): string[] {
  return text
    .split(/[\s,]+/)
    .map((tag) => tag.replace(/^#+/, ""))
    .filter((tag) => tag.length > 0);
}

/** The entries of the History panel: "As it opened", then every step done and undone. */
export function historyEntries(history: readonly string[], undone: readonly string[]): string[] {
  return ["As it opened", ...history, ...undone];
}
