// Where the user's own key bindings are kept: one editor preference shared by every clip.
import type { ShortcutMap } from "./keymap";

export interface ShortcutStorage {
  read: () => ShortcutMap;
  write: (map: ShortcutMap) => void;
}

export const SHORTCUTS_KEY = "quesk.editor.shortcuts";

/** A stored map as text; anything malformed reads as no overrides, odd entries are dropped. */
export function parseShortcuts(text: string | null): ShortcutMap {
  let value: unknown;
  try {
    value = text == null ? null : JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const map: Record<string, string[]> = {};
  for (const [id, keys] of Object.entries(value)) {
    if (Array.isArray(keys)) map[id] = keys.filter((k): k is string => typeof k === "string");
  }
  return map;
}

/** The page's local storage; a storage that refuses reads as no overrides and drops the write. */
export function localShortcutStorage(storage: () => Storage = () => window.localStorage): ShortcutStorage {
  return {
    read: () => {
      try {
        return parseShortcuts(storage().getItem(SHORTCUTS_KEY));
      } catch {
        return {};
      }
    },
    write: (map) => {
      try {
        storage().setItem(SHORTCUTS_KEY, JSON.stringify(map));
      } catch {
        // Private mode or a full disk: the binding lasts until the page reloads.
      }
    },
  };
}
