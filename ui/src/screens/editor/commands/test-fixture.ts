// A plain editor for command tests: a state, laid-out pieces, and a log of what the commands asked for.
import { vi } from "vitest";
import { contextFor, createRegistry, type CommandHost } from "./registry";
import type {
  CommandContext,
  CommandEditor,
  CommandState,
  Target,
  TimelineClip,
  TimelineRules,
  ViewLayer,
  ViewMarker,
  ViewOverlay,
} from "./types";

/** Pieces of the recording laid end to end, one per source length. */
export function pieces(...lengths: number[]): TimelineClip[] {
  let at = 0;
  return lengths.map((length, i) => {
    const clip: TimelineClip = {
      id: `clip-${i}`,
      media: null,
      sourceStartMs: at,
      sourceEndMs: at + length,
      timelineStartMs: at,
      timelineEndMs: at + length,
      audio: { kind: "linked" },
      transition: null,
      framing: { kind: "auto" },
      speed: 1,
      colour: { exposure: 0, contrast: 1, saturation: 1, warmth: 0, look: null },
    };
    at += length;
    return clip;
  });
}

export const overlay = (index: number, kind: ViewOverlay["kind"], startMs: number, endMs: number, more: Partial<ViewOverlay> = {}): ViewOverlay => ({
  id: `overlay-${index}`,
  kind,
  startMs,
  endMs,
  rect: { x: 0.1, y: 0.1, width: 0.3, height: 0.2 },
  framing: null,
  url: kind === "text" ? null : `/asset/file-${index}`,
  crop: null,
  ...more,
});

export const marker = (index: number, atMs: number, more: Partial<ViewMarker> = {}): ViewMarker => ({
  id: `marker-${index}`,
  atMs,
  durationMs: 0,
  name: "",
  description: "",
  category: "general",
  notes: [],
  resolved: false,
  ...more,
});

export const layer = (index: number, kind: ViewLayer["kind"], startMs: number, endMs: number): ViewLayer => ({
  id: `layer-${index}`,
  kind,
  startMs,
  endMs,
});

export function state(clips: readonly TimelineClip[], more: Partial<CommandState> = {}, view: Partial<CommandState["view"]> = {}): CommandState {
  const durationMs = clips.at(-1)?.timelineEndMs ?? 0;
  const level = { gainDb: 0, muted: false };
  return {
    view: {
      frameRate: 25,
      durationMs,
      width: 1080,
      height: 1920,
      overlays: [],
      markers: [],
      layers: [],
      phrases: [],
      coverMs: null,
      mix: { speech: level, voiceover: level, music: level, effects: level },
      ...view,
    },
    preparing: false,
    rerenderable: true,
    canPreview: true,
    save: "saved",
    busy: null,
    renderWorking: false,
    needsRender: false,
    deriving: false,
    undoing: null,
    redoing: null,
    exportRange: { start: 0, end: durationMs },
    selection: { kind: "none" },
    locked: [],
    trimMode: "trim",
    theatre: false,
    reframing: false,
    cropping: null,
    pane: null,
    snapping: true,
    following: true,
    looping: false,
    muted: false,
    preview: "auto",
    playbackRate: 1,
    canvasZoom: "fit",
    guides: { platform: false, safeAreas: false, thirds: false, grid: false, centre: false },
    collapsed: [],
    soloed: null,
    clipboard: null,
    ...more,
  };
}

export interface Scene {
  clips?: TimelineClip[];
  state?: Partial<CommandState>;
  view?: Partial<CommandState["view"]>;
  playheadMs?: number;
  playing?: boolean;
  target?: Target;
}

export function contextOf(scene: Scene): CommandContext {
  const clips = scene.clips ?? pieces(2000, 2000);
  return contextFor(
    { state: state(clips, scene.state, scene.view), clips, playheadMs: scene.playheadMs ?? 0, playing: scene.playing ?? false },
    scene.target,
  );
}

/** An editor whose every operation is recorded; the timeline rules answer what each test gives them. */
export function recordingEditor(): CommandEditor & { calls: [string, ...unknown[]][] } {
  const calls: [string, ...unknown[]][] = [];
  const log = (name: string) => (...args: unknown[]) => void calls.push([name, ...args]);
  const part = <T extends object>(names: readonly string[]) => Object.fromEntries(names.map((n) => [n, log(n)])) as T;
  return {
    calls,
    store: part([
      "run",
      "undo",
      "redo",
      "flush",
      "render",
      "previewExactly",
      "exportSelection",
      "selectExportRange",
      "select",
      "copy",
      "setSnapping",
      "setFollowing",
      "setPreview",
      "setPlaybackRate",
      "setLooping",
      "setMuted",
      "setCanvasZoom",
      "setGuide",
      "setTrimMode",
      "stopCutting",
      "toggleCollapsed",
      "toggleLock",
      "setSoloed",
      "setTheatre",
      "setReframing",
      "setCropping",
      "setPane",
    ]),
    playback: part(["seek", "play", "pause", "shuttle"]),
    surfaces: part(["openPalette", "openShortcuts", "editMarker", "zoomTimeline"]),
  };
}

export function stubRules(): TimelineRules {
  return {
    split: vi.fn(() => null),
    rippleDelete: vi.fn(() => null),
    rippleDeleteRange: vi.fn(() => null),
    paste: vi.fn((lists) => ({ lists, pasted: [], skipped: 0 })),
  };
}

export const registry = (rules: TimelineRules = stubRules()) => createRegistry(rules);

export function hostOf(scene: Scene, editor: CommandEditor = recordingEditor()): CommandHost {
  return { editor, context: (target) => contextOf({ ...scene, target: target ?? scene.target }) };
}
