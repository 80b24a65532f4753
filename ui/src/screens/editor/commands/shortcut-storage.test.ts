import { describe, expect, it } from "vitest";
import { localShortcutStorage, parseShortcuts, SHORTCUTS_KEY } from "./shortcut-storage";

describe("parseShortcuts", () => {
  it.each([
    ["nothing stored", null, {}],
    ["not JSON", "{", {}],
    ["an array", '["M"]', {}],
    ["a bare text", '"M"', {}],
    ["a kept map", '{"marker.add":["Shift+M"]}', { "marker.add": ["Shift+M"] }],
    ["non-text keys and non-list entries dropped", '{"a":["Q",3],"b":"W"}', { a: ["Q"] }],
  ])("%s", (_name, text, map) => {
    expect(parseShortcuts(text)).toEqual(map);
  });
});

describe("localShortcutStorage", () => {
  it("keeps the map under the editor's preference key", () => {
    const storage = localShortcutStorage();
    storage.write({ "playback.toggle": ["Enter"] });
    expect(localStorage.getItem(SHORTCUTS_KEY)).toBe('{"playback.toggle":["Enter"]}');
    expect(storage.read()).toEqual({ "playback.toggle": ["Enter"] });
  });

  it("reads no overrides and drops the write when the storage refuses", () => {
    const refusing = localShortcutStorage(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(refusing.read()).toEqual({});
    expect(() => refusing.write({ a: ["Q"] })).not.toThrow();
  });
});
