// The editor's settings kept in the page's local storage, each a text under
// `quesk.editor.`. Storage that refuses reads as the default and drops writes.

const PREFIX = "quesk.editor.";

export const TRACK_NAMES = ["video", "broll", "overlay", "text", "captions", "audio", "voiceover", "music", "sfx"] as const;
export type TrackName = (typeof TRACK_NAMES)[number];

export const GUIDE_NAMES = ["platform", "safeAreas", "thirds", "grid", "centre"] as const;
export type GuideName = (typeof GUIDE_NAMES)[number];
export type Guides = Record<GuideName, boolean>;

export const TRIM_MODES = ["trim", "roll", "slip", "slide"] as const;
export type TrimMode = (typeof TRIM_MODES)[number];

export const PREVIEW_QUALITIES = ["auto", "full", "half", "quarter"] as const;
export type PreviewQuality = (typeof PREVIEW_QUALITIES)[number];

export type CanvasZoom = 1 | 2 | "fit";
export type Shortcuts = Record<string, string[]>;
export interface TimelineView {
  atMs: number;
  zoom: number;
}

export const PANEL_SIZES = {
  transcript: { initial: 288, least: 220, most: 520 },
  inspector: { initial: 288, least: 240, most: 560 },
  tracks: { initial: 320, least: 120, most: 640 },
} as const;
export type Panel = keyof typeof PANEL_SIZES;

export const DEFAULT_FILLERS = "um, uh, erm, ah, er, hmm, like, basically, actually, literally, honestly";

function readText(name: string): string | null {
  try {
    return window.localStorage.getItem(PREFIX + name);
  } catch {
    return null;
  }
}

function writeText(name: string, value: string) {
  try {
    window.localStorage.setItem(PREFIX + name, value);
  } catch {
    // A full or disabled storage only costs the remembering.
  }
}

function readJson(name: string): unknown {
  const text = readText(name);
  if (text === null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

const clamp = (value: number, least: number, most: number) => Math.min(most, Math.max(least, value));

export interface Setting<T> {
  read(): T;
  write(value: T): void;
}

function flag(name: string, fallback: boolean): Setting<boolean> {
  return {
    read: () => {
      const text = readText(name);
      return text === null ? fallback : text === "true";
    },
    write: (value) => writeText(name, String(value)),
  };
}

function bounded(name: string, fallback: number, least: number, most: number, round = false): Setting<number> {
  const hold = (value: number) => clamp(round ? Math.round(value) : value, least, most);
  return {
    read: () => {
      const text = readText(name);
      const value = text === null || text.trim() === "" ? NaN : Number(text);
      return Number.isFinite(value) ? hold(value) : fallback;
    },
    write: (value) => writeText(name, String(hold(value))),
  };
}

function oneOf<T extends string>(name: string, values: readonly T[]): Setting<T> {
  return {
    read: () => {
      const text = readText(name);
      return values.find((value) => value === text) ?? values[0];
    },
    write: (value) => writeText(name, value),
  };
}

function trackList(name: string): Setting<TrackName[]> {
  return {
    read: () => {
      const value = readJson(name);
      return Array.isArray(value) ? value.filter((item): item is TrackName => TRACK_NAMES.includes(item as TrackName)) : [];
    },
    write: (value) => writeText(name, JSON.stringify(value)),
  };
}

/** Settings kept per clip are not kept for a clip without an id. */
function perClip<T>(setting: (name: string) => Setting<T>, family: string, clipId: string, fallback: T): Setting<T> {
  if (clipId === "") return { read: () => fallback, write: () => undefined };
  return setting(family + clipId);
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export const preferences = {
  snapping: flag("snapping", true),
  followPlayhead: flag("followPlayhead", true),
  loop: flag("playback.loop", false),
  muted: flag("playback.muted", false),
  guide: (name: GuideName) => flag(`guides.${name}`, false),
  playbackRate: bounded("playback.rate", 1, 0.25, 4),
  volume: bounded("playback.volume", 1, 0, 1),
  canvasZoom: {
    read: (): CanvasZoom => {
      const text = readText("canvas.zoom");
      return text === "1" ? 1 : text === "2" ? 2 : "fit";
    },
    write: (value: CanvasZoom) => writeText("canvas.zoom", String(value)),
  },
  trimMode: oneOf("timeline.trimMode", TRIM_MODES),
  collapsed: trackList("timeline.collapsed"),
  locks: (clipId: string) => perClip(trackList, "locks.", clipId, []),
  preview: oneOf("preview", PREVIEW_QUALITIES),
  exportChoice: {
    read: (): string | null => readText("export.choice") || null,
    write: (value: string | null) => writeText("export.choice", value ?? ""),
  },
  shortcuts: {
    read: (): Shortcuts => {
      const value = readJson("shortcuts");
      if (!isPlainObject(value)) return {};
      const kept: Shortcuts = {};
      for (const [command, keys] of Object.entries(value)) {
        if (Array.isArray(keys)) kept[command] = keys.filter((key): key is string => typeof key === "string");
      }
      return kept;
    },
    write: (value: Shortcuts) => writeText("shortcuts", JSON.stringify(value)),
  },
  size: (panel: Panel) => {
    const { initial, least, most } = PANEL_SIZES[panel];
    return bounded(`size.${panel}`, initial, least, most, true);
  },
  fillers: {
    read: () => readText("fillers") ?? DEFAULT_FILLERS,
    write: (value: string) => writeText("fillers", value),
  },
  view: (clipId: string) =>
    perClip<TimelineView | null>(
      (name) => ({
        read: () => {
          const value = readJson(name);
          if (!isPlainObject(value)) return null;
          const { atMs, zoom } = value;
          if (typeof atMs !== "number" || typeof zoom !== "number" || !Number.isFinite(atMs) || !Number.isFinite(zoom)) {
            return null;
          }
          return { atMs: Math.max(0, atMs), zoom };
        },
        write: (view) => writeText(name, JSON.stringify(view)),
      }),
      "view.",
      clipId,
      null,
    ),
};
