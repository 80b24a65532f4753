import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_FILLERS, preferences } from "./preferences";

const stored = (name: string) => window.localStorage.getItem(`quesk.editor.${name}`);
const store = (name: string, text: string) => window.localStorage.setItem(`quesk.editor.${name}`, text);

beforeEach(() => window.localStorage.clear());
afterEach(() => vi.restoreAllMocks());

// [setting, its key, stored text or null for none, what it reads]
const READS: [string, { read(): unknown }, string, string | null, unknown][] = [
  ["snapping", preferences.snapping, "snapping", null, true],
  ["snapping", preferences.snapping, "snapping", "false", false],
  ["snapping", preferences.snapping, "snapping", "yes", false],
  ["follow the playhead", preferences.followPlayhead, "followPlayhead", null, true],
  ["loop", preferences.loop, "playback.loop", null, false],
  ["loop", preferences.loop, "playback.loop", "true", true],
  ["muted", preferences.muted, "playback.muted", null, false],
  ["the thirds guide", preferences.guide("thirds"), "guides.thirds", null, false],
  ["the centre guide", preferences.guide("centre"), "guides.centre", "true", true],
  ["rate", preferences.playbackRate, "playback.rate", null, 1],
  ["rate", preferences.playbackRate, "playback.rate", "9", 4],
  ["rate", preferences.playbackRate, "playback.rate", "0.1", 0.25],
  ["rate", preferences.playbackRate, "playback.rate", "abc", 1],
  ["rate", preferences.playbackRate, "playback.rate", "", 1],
  ["rate", preferences.playbackRate, "playback.rate", "1.5", 1.5],
  ["volume", preferences.volume, "playback.volume", "-1", 0],
  ["volume", preferences.volume, "playback.volume", "Infinity", 1],
  ["canvas zoom", preferences.canvasZoom, "canvas.zoom", "2", 2],
  ["canvas zoom", preferences.canvasZoom, "canvas.zoom", "1", 1],
  ["canvas zoom", preferences.canvasZoom, "canvas.zoom", "3", "fit"],
  ["trim mode", preferences.trimMode, "timeline.trimMode", null, "trim"],
  ["trim mode", preferences.trimMode, "timeline.trimMode", "slip", "slip"],
  ["trim mode", preferences.trimMode, "timeline.trimMode", "cut", "trim"],
  ["collapsed tracks", preferences.collapsed, "timeline.collapsed", '["video","wires",3]', ["video"]],
  ["collapsed tracks", preferences.collapsed, "timeline.collapsed", '{"video":true}', []],
  ["collapsed tracks", preferences.collapsed, "timeline.collapsed", "not json", []],
  ["a clip's locks", preferences.locks("p-1"), "locks.p-1", '["music","sfx"]', ["music", "sfx"]],
  ["preview", preferences.preview, "preview", "half", "half"],
  ["preview", preferences.preview, "preview", "sharp", "auto"],
  ["export choice", preferences.exportChoice, "export.choice", "", null],
  ["export choice", preferences.exportChoice, "export.choice", "web", "web"],
  ["shortcuts", preferences.shortcuts, "shortcuts", '["K"]', {}],
  [
    "shortcuts",
    preferences.shortcuts,
    "shortcuts",
    '{"playback.pause":["K",3],"playback.play":"L"}',
    { "playback.pause": ["K"] },
  ],
  ["the transcript width", preferences.size("transcript"), "size.transcript", "900", 520],
  ["the transcript width", preferences.size("transcript"), "size.transcript", "100", 220],
  ["the tools width", preferences.size("inspector"), "size.inspector", null, 288],
  ["the timeline height", preferences.size("tracks"), "size.tracks", "300.6", 301],
  ["fillers", preferences.fillers, "fillers", null, DEFAULT_FILLERS],
  ["a clip's timeline view", preferences.view("p-1"), "view.p-1", '{"atMs":-40,"zoom":2}', { atMs: 0, zoom: 2 }],
  ["a clip's timeline view", preferences.view("p-1"), "view.p-1", '{"atMs":"40","zoom":2}', null],
  ["a clip's timeline view", preferences.view("p-1"), "view.p-1", '{"atMs":40}', null],
];

it.each(READS)("reads %s kept under %s as %s → %j", (_label, setting, name, text, read) => {
  if (text !== null) store(name, text);
  expect(setting.read()).toEqual(read);
});

describe("writing", () => {
  it.each<[string, () => void, string, string]>([
    ["a flag", () => preferences.loop.write(true), "playback.loop", "true"],
    ["a volume held in bounds", () => preferences.volume.write(1.7), "playback.volume", "1"],
    ["a size rounded", () => preferences.size("tracks").write(333.4), "size.tracks", "333"],
    ["no export choice as the empty text", () => preferences.exportChoice.write(null), "export.choice", ""],
    ["the canvas zoom", () => preferences.canvasZoom.write("fit"), "canvas.zoom", "fit"],
    ["a timeline view", () => preferences.view("p-1").write({ atMs: 10, zoom: 3 }), "view.p-1", '{"atMs":10,"zoom":3}'],
  ])("keeps %s", (_label, write, name, text) => {
    write();
    expect(stored(name)).toBe(text);
  });

  it("keeps nothing per clip for a clip without an id", () => {
    preferences.locks("").write(["video"]);
    preferences.view("").write({ atMs: 1, zoom: 1 });
    expect(window.localStorage.length).toBe(0);
    expect(preferences.locks("").read()).toEqual([]);
  });
});

it("reads defaults and drops writes when the storage refuses", () => {
  store("playback.rate", "2");
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new DOMException("disabled", "SecurityError");
  });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("full", "QuotaExceededError");
  });
  expect(preferences.playbackRate.read()).toBe(1);
  expect(preferences.shortcuts.read()).toEqual({});
  expect(() => preferences.snapping.write(false)).not.toThrow();
});
