// A plain editor for command tests: a state, laid-out pieces, and a log of what the commands asked for.
import type { ClipDocument, Marker } from "../model/document";
import type { Overlay, SoundLayer } from "../model/document-layers";
import type { SequenceEntry } from "../model/document-frame";
import {
  makeDocument,
  marker as documentMarker,
  overlay as documentOverlay,
  sequenceEntry,
  soundLayer,
} from "../model/document-fixture";
import { IDLE_FOLLOW } from "../session/follow-flow";
import { contextFor, type CommandHost } from "./registry";
import type { CommandContext, CommandEditor, CommandState, Target } from "./types";

/** Pieces of the recording laid end to end, one per source length. */
export function pieces(...lengths: number[]): SequenceEntry[] {
  let at = 0;
  return lengths.map((length, i) => {
    const clip = sequenceEntry(`clip-${i}`, { start: at, end: at + length }, { timelineStartMs: at, timelineEndMs: at + length });
    at += length;
    return clip;
  });
}

/** An overlay placed as a box in the frame over a stretch of the clip. */
export const overlay = (index: number, kind: string, start: number, end: number, more: Partial<Overlay> = {}): Overlay =>
  documentOverlay(index, {
    kind,
    range: { start, end },
    placement: "rect",
    area: { x: 0.1, y: 0.1, width: 0.3, height: 0.2 },
    ...(kind === "text" ? { path: null, url: null, text: "Words" } : {}),
    ...more,
  });

export const marker = (index: number, atMs: number, more: Partial<Marker> = {}): Marker =>
  documentMarker(index, { atMs, name: "", ...more });

export const layer = (index: number, kind: string, start: number, end: number): SoundLayer =>
  soundLayer(index, { kind, range: { start, end } });

export function state(view: ClipDocument, durationMs: number, more: Partial<CommandState> = {}): CommandState {
  return {
    view,
    preparing: false,
    save: "saved",
    busy: null,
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
    chosenPane: null,
    croppingPane: null,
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
    subjectFollow: IDLE_FOLLOW,
    ...more,
  };
}

export interface Scene {
  clips?: SequenceEntry[];
  state?: Partial<CommandState>;
  view?: {
    overlays?: Overlay[];
    markers?: Marker[];
    layers?: SoundLayer[];
    /** 25 unless given. */
    frameRate?: number | null;
    /** The output shape; 9:16 unless given. */
    aspectRatio?: string;
  };
  document?: Partial<ClipDocument>;
  playheadMs?: number;
  playing?: boolean;
  target?: Target;
}

export function contextOf(scene: Scene): CommandContext {
  const clips = scene.clips ?? pieces(2000, 2000);
  const base = makeDocument(scene.document);
  const { overlays, markers, layers, frameRate = 25, aspectRatio = base.frame.aspectRatio } = scene.view ?? {};
  const view: ClipDocument = {
    ...base,
    overlays: overlays ?? base.overlays,
    markers: markers ?? base.markers,
    audio: { ...base.audio, layers: layers ?? base.audio.layers },
    source: { ...base.source, frameRate },
    frame: { ...base.frame, aspectRatio },
  };
  const durationMs = clips.at(-1)?.timelineEndMs ?? 0;
  return contextFor(
    { state: state(view, durationMs, scene.state), clips, playheadMs: scene.playheadMs ?? 0, playing: scene.playing ?? false },
    scene.target,
  );
}

/** An editor whose every operation is recorded. */
export function recordingEditor(): CommandEditor & { calls: [string, ...unknown[]][] } {
  const calls: [string, ...unknown[]][] = [];
  const log =
    (name: string) =>
    (...args: unknown[]) =>
      void calls.push([name, ...args]);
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
      "choosePane",
      "cropPane",
      "pinSubject",
      "trackSubject",
      "cancelTracking",
      "showFollowIndicator",
    ]),
    playback: { state: { shuttle: 1 }, ...part<Omit<CommandEditor["playback"], "state">>(["seek", "play", "pause", "set"]) },
    surfaces: part(["openPalette", "openShortcuts", "editMarker", "zoomTimeline", "editWord"]),
  };
}

export function hostOf(scene: Scene, editor: CommandEditor = recordingEditor()): CommandHost {
  return { editor, context: (target) => contextOf({ ...scene, target: target ?? scene.target }) };
}
