// jsdom has no media queries: this stand-in answers them from a table the
// tests change, and tells the page's listeners when an answer changes.

const matches = new Map<string, boolean>();
const listeners = new Map<string, Set<(event: { matches: boolean }) => void>>();

export function setMedia(query: string, value: boolean) {
  matches.set(query, value);
  for (const listener of listeners.get(query) ?? []) listener({ matches: value });
}

export function resetMedia() {
  matches.clear();
  listeners.clear();
}

export function installMedia() {
  window.matchMedia = (query: string) =>
    ({
      media: query,
      get matches() {
        return matches.get(query) ?? false;
      },
      addEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => {
        if (!listeners.has(query)) listeners.set(query, new Set());
        listeners.get(query)!.add(listener);
      },
      removeEventListener: (_type: string, listener: (event: { matches: boolean }) => void) =>
        listeners.get(query)?.delete(listener),
    }) as unknown as MediaQueryList;
}

export const DARK = "(prefers-color-scheme: dark)";
export const REDUCED_MOTION = "(prefers-reduced-motion: reduce)";
