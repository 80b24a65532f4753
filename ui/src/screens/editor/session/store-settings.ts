// The editor's settings as the store first reads them, and the rules its setters follow.
import { type EditorView } from "../model/editor-view";
import { mergeChanges } from "../model/change";
import type { WireChange } from "../model/change";
import { GUIDE_NAMES, type Guides, preferences } from "./preferences";
import { type EditorSettings, type SoundTrack } from "./store-types";

export const lower = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.min(a, b));
export const merged = (earlier: WireChange | null, later: WireChange | null) =>
  earlier && later ? mergeChanges(earlier, later) : (earlier ?? later);
export const sameKeys = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((key, index) => key === b[index]);

export function hasTrack(view: EditorView, track: SoundTrack): boolean {
  const layer = (kind: string) => view.audio.layers.some((each) => each.kind === kind);
  switch (track) {
    case "audio":
      return true;
    case "voiceover":
      return layer("voiceover");
    case "music":
      return view.audio.music !== null || layer("music");
    case "sfx":
      return layer("effect");
  }
}

export function readSettings(clipId: string): EditorSettings {
  return {
    exportChoice: preferences.exportChoice.read(),
    snapping: preferences.snapping.read(),
    trimMode: preferences.trimMode.read(),
    cutFrom: "trim",
    collapsed: preferences.collapsed.read(),
    following: preferences.followPlayhead.read(),
    preview: preferences.preview.read(),
    playbackRate: preferences.playbackRate.read(),
    looping: preferences.loop.read(),
    volume: preferences.volume.read(),
    muted: preferences.muted.read(),
    canvasZoom: preferences.canvasZoom.read(),
    guides: Object.fromEntries(GUIDE_NAMES.map((name) => [name, preferences.guide(name).read()])) as Guides,
    shortcuts: preferences.shortcuts.read(),
    locked: preferences.locks(clipId).read(),
    selection: { kind: "none" },
    soloed: null,
    theatre: false,
    reframing: false,
    cropping: null,
    pane: null,
    chosenPane: null,
    croppingPane: null,
    pictures: {},
    clipboard: null,
  };
}

export function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((each) => each !== item) : [...list, item];
}
