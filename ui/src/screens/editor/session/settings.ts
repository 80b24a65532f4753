// The editor's settings: read from the preferences when a clip opens, written back as they change.
import {
  type CanvasZoom,
  GUIDE_NAMES,
  type GuideName,
  type Guides,
  preferences,
  type PreviewQuality,
  type Setting,
  type TrackName,
  type TrimMode,
} from "./preferences";
import { type EditorSettings } from "./store-types";

export const sameKeys = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((key, index) => key === b[index]);

export function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((each) => each !== item) : [...list, item];
}

function readSettings(clipId: string): EditorSettings {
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
  };
}

/** What the settings need of their store. */
export interface SettingsHost {
  /** The open clip, whose track locks are kept apart from other clips'. */
  clipId: () => string;
  /** A command's keys before the user changed them, to tell an override from the default. */
  defaultKeys: (command: string) => readonly string[];
  changed: () => void;
}

export class Settings {
  private state: EditorSettings;

  constructor(private readonly host: SettingsHost) {
    this.state = readSettings(host.clipId());
  }

  get current(): EditorSettings {
    return this.state;
  }

  private set<K extends keyof EditorSettings>(name: K, value: EditorSettings[K]) {
    this.state = { ...this.state, [name]: value };
    this.host.changed();
  }

  /** Keeps `value` in its preference and makes it the setting `name`. */
  private keep<K extends keyof EditorSettings>(kept: Setting<EditorSettings[K]>, name: K, value: EditorSettings[K]) {
    kept.write(value);
    this.set(name, value);
  }

  chooseExport(choice: string | null) {
    this.keep(preferences.exportChoice, "exportChoice", choice);
  }

  setSnapping(on: boolean) {
    this.keep(preferences.snapping, "snapping", on);
  }

  setFollowing(on: boolean) {
    this.keep(preferences.followPlayhead, "following", on);
  }

  setPreview(quality: PreviewQuality) {
    this.keep(preferences.preview, "preview", quality);
  }

  setPlaybackRate(rate: number) {
    preferences.playbackRate.write(rate);
    this.set("playbackRate", preferences.playbackRate.read());
  }

  setLooping(on: boolean) {
    this.keep(preferences.loop, "looping", on);
  }

  setVolume(volume: number) {
    const held = Math.min(1, Math.max(0, volume));
    preferences.volume.write(held);
    this.set("volume", held);
  }

  setMuted(on: boolean) {
    this.keep(preferences.muted, "muted", on);
  }

  setCanvasZoom(zoom: CanvasZoom) {
    this.keep(preferences.canvasZoom, "canvasZoom", zoom);
  }

  setGuide(name: GuideName, on: boolean) {
    preferences.guide(name).write(on);
    this.set("guides", { ...this.state.guides, [name]: on });
  }

  setTrimMode(mode: TrimMode | "cut") {
    if (mode === "cut") {
      // Cutting is a moment's mode: it is never kept, and stopping returns to the mode before it.
      if (this.state.trimMode !== "cut") this.state = { ...this.state, cutFrom: this.state.trimMode };
    } else {
      preferences.trimMode.write(mode);
    }
    this.set("trimMode", mode);
  }

  stopCutting() {
    if (this.state.trimMode === "cut") this.set("trimMode", this.state.cutFrom);
  }

  toggleCollapsed(track: TrackName) {
    const collapsed = toggled(this.state.collapsed, track);
    preferences.collapsed.write(collapsed);
    this.set("collapsed", collapsed);
  }

  toggleLock(track: TrackName) {
    const locked = toggled(this.state.locked, track);
    preferences.locks(this.host.clipId()).write(locked);
    this.set("locked", locked);
  }

  setShortcut(command: string, keys: string[]) {
    const { [command]: _replaced, ...others } = this.state.shortcuts;
    const shortcuts = sameKeys(keys, this.host.defaultKeys(command)) ? others : { ...others, [command]: keys };
    preferences.shortcuts.write(shortcuts);
    this.set("shortcuts", shortcuts);
  }

  /** Puts back the default keys of the given commands, or of every command. */
  resetShortcuts(commands?: string[]) {
    const shortcuts = commands
      ? Object.fromEntries(Object.entries(this.state.shortcuts).filter(([command]) => !commands.includes(command)))
      : {};
    preferences.shortcuts.write(shortcuts);
    this.set("shortcuts", shortcuts);
  }
}
