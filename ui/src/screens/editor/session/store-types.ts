// What the editor store shows and is made with: its timings, its sentences, its snapshot and settings.
import { type EditorView } from "../model/editor-view";
import { type Selection } from "../model/selection";
import { type EditorPlatform, type Exported } from "../host/platform";
import type { ClipDocument } from "../model/document";
import { type SubjectFollow } from "./follow-flow";
import { type Journal } from "./journal";
import { type CanvasZoom, type Guides, type PreviewQuality, type Shortcuts, type TrackName, type TrimMode } from "./preferences";

export const COALESCE_MS = 1000;
export const SEND_AFTER_MS = 1200;
export const LANDING_POLL_MS = 1500;
export const GIVE_UP_MS = 90_000;
export const RENDER_WATCH_MS = 4000;

export const CHANGED_ELSEWHERE = "This clip was changed somewhere else before your change reached it.";
export const NOT_PICKED_UP = "The change was sent but nothing has picked it up.";
export const KEPT_OFFLINE = "No connection. Your changes are kept on this machine and will be sent when it is back.";
export const LATEST_UNREADABLE = "The latest version of this clip could not be read just now, so nothing has changed. Try again.";
export const SAVE_BEFORE_EXPORT = "Wait for your changes to finish saving before exporting.";

export type SaveState = "saved" | "unsaved" | "saving" | "offline" | "failed" | "conflict" | "recovery";
export type Busy = null | "rendering" | "previewing" | "exporting";
export type SoundTrack = "audio" | "voiceover" | "music" | "sfx";

export type ExportRange = { start: number; end: number };
export type PictureSize = { width: number; height: number };

/** What the store calls on the host. */
export type StorePlatform = Pick<
  EditorPlatform,
  "apply" | "reload" | "render" | "renderPreview" | "followRender" | "runningOutput" | "exportSelection" | "following"
>;

/** The editor's settings, kept between sessions. */
export interface EditorSettings {
  exportChoice: string | null;
  snapping: boolean;
  trimMode: TrimMode | "cut";
  cutFrom: TrimMode;
  collapsed: TrackName[];
  following: boolean;
  preview: PreviewQuality;
  playbackRate: number;
  looping: boolean;
  volume: number;
  muted: boolean;
  canvasZoom: CanvasZoom;
  guides: Guides;
  shortcuts: Shortcuts;
  locked: TrackName[];
}

/** What is chosen on the stage and the timeline right now; none of it is kept. */
export interface EditorChoices {
  selection: Selection;
  soloed: SoundTrack | null;
  theatre: boolean;
  reframing: boolean;
  cropping: string | null;
  pane: string | null;
  /** The pane of the frame chosen on the stage, numbered from 1. */
  chosenPane: number | null;
  /** The pane whose crop dialog is open, numbered from 1. */
  croppingPane: number | null;
  pictures: Record<string, PictureSize>;
  clipboard: unknown;
}

export interface Snapshot extends EditorSettings, EditorChoices {
  view: EditorView;
  document: ClipDocument;
  save: SaveState;
  failure: string | null;
  renderFailure: string | null;
  exportRange: ExportRange;
  exportFailure: string | null;
  /** The last export's file and where it went. */
  exported: Exported | null;
  conflictOnMarkers: boolean;
  deriving: boolean;
  canUndo: boolean;
  canRedo: boolean;
  undoing: string | null;
  redoing: string | null;
  history: string[];
  undone: string[];
  busy: Busy;
  exactPreview: { url: string; madeAt: number } | null;
  exactPreviewFailure: string | null;
  exactPreviewShown: boolean;
  renderProgress: number | null;
  exportProgress: number | null;
  needsRender: boolean;
  recovered: { at: number; describing: string } | null;
  subjectFollow: SubjectFollow;
}

export interface EditorStoreOptions {
  document: ClipDocument;
  platform: StorePlatform;
  journal: Journal;
  /** A command's keys before the user changed them, to tell an override from the default. */
  defaultKeys?: (command: string) => readonly string[];
}
