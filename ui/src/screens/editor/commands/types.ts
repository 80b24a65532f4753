// What an editor command is, and the narrow view of the editor it reads and acts on.
import type { TrackName } from "../model/tracks";
import type { EditCommand } from "../model/change";
import type { ClipDocument, Marker } from "../model/document";
import type { Mix, Overlay, SoundLayer } from "../model/document-layers";
import type { SequenceEntry } from "../model/document-frame";
import type { SaveState, SoundTrack } from "../session/store-types";
import type { Selection } from "../model/selection";
import type { SubjectFollow } from "../session/follow-flow";
import type { GuideName, PreviewQuality, TrimMode as BaseTrimMode } from "../session/preferences";

export const CATEGORIES = [
  "General",
  "Playback",
  "Navigation",
  "Timeline",
  "Markers",
  "Range",
  "Captions",
  "Transcript",
  "Canvas",
  "Audio",
  "View",
] as const;
export type Category = (typeof CATEGORIES)[number];

export type Availability =
  | { state: "available"; partial?: { applies: number; of: number } }
  | { state: "hidden" }
  | { state: "disabled"; reason: string }
  | { state: "processing"; reason?: string }
  | { state: "requires_connection"; reason?: string }
  | { state: "requires_download"; reason?: string };

export const AVAILABLE: Availability = { state: "available" };
export const HIDDEN: Availability = { state: "hidden" };
export const disabled = (reason: string): Availability => ({ state: "disabled", reason });
export const processing = (reason: string): Availability => ({ state: "processing", reason });

const STATE_TEXT: Partial<Record<Availability["state"], string>> = {
  requires_connection: "Internet connection required.",
  requires_download: "Download required first.",
  processing: "Working…",
};

/** The sentence shown beside a command that cannot run, or null when it can. */
export function reasonOf(availability: Availability): string | null {
  if (availability.state === "available" || availability.state === "hidden") return null;
  return availability.reason ?? STATE_TEXT[availability.state] ?? null;
}

export interface WordAt {
  phrase: number;
  word: number;
}

export type Target =
  | { kind: "none" }
  | { kind: "clip" | "overlay" | "marker" | "layer" | "phrase"; id: string }
  | { kind: "items"; ids: readonly string[] }
  | { kind: "canvas" }
  | { kind: "selection" }
  | { kind: "timeline" | "markers"; atMs: number }
  | { kind: "track"; track: TrackName }
  | ({ kind: "word" } & WordAt)
  | { kind: "words"; from: WordAt; to: WordAt };

export type MenuKind = Exclude<Target["kind"], "none" | "phrase">;

export type MixGroup = keyof Mix;

export type { SaveState, Selection };
export type { GuideName as Guide, PreviewQuality } from "../session/preferences";
export type TrimMode = BaseTrimMode | "cut";

export interface Clipboard {
  clips: readonly SequenceEntry[];
  overlays: readonly Overlay[];
  markers: readonly Marker[];
  layers: readonly SoundLayer[];
}

/** What the editor's snapshot tells a command. */
export interface CommandState {
  /** The document with the changes not yet read back shown on it. */
  view: ClipDocument;
  preparing: boolean;
  save: SaveState;
  busy: null | "rendering" | "previewing" | "exporting";
  needsRender: boolean;
  deriving: boolean;
  undoing: string | null;
  redoing: string | null;
  exportRange: { start: number; end: number };
  selection: Selection;
  locked: readonly TrackName[];
  trimMode: TrimMode;
  theatre: boolean;
  reframing: boolean;
  cropping: string | null;
  pane: unknown;
  chosenPane: number | null;
  croppingPane: number | null;
  snapping: boolean;
  following: boolean;
  looping: boolean;
  muted: boolean;
  preview: PreviewQuality;
  playbackRate: number;
  canvasZoom: 1 | 2 | "fit";
  guides: Readonly<Record<GuideName, boolean>>;
  collapsed: readonly TrackName[];
  soloed: TrackName | null;
  clipboard: Clipboard | null;
  subjectFollow: SubjectFollow;
}

export interface CommandContext {
  state: CommandState;
  /** The pieces as laid on the timeline. */
  clips: readonly SequenceEntry[];
  playheadMs: number;
  playing: boolean;
  target: Target;
}

/** The editor store's operations the commands call. */
export interface CommandStore {
  run: (edit: EditCommand, coalesce?: string) => void;
  undo: () => void;
  redo: () => void;
  flush: () => void;
  render: () => void;
  previewExactly: () => void;
  exportSelection: () => void;
  selectExportRange: (range: { start: number; end: number }) => void;
  select: (selection: Selection) => void;
  copy: (clipboard: Clipboard) => void;
  setSnapping: (on: boolean) => void;
  setFollowing: (on: boolean) => void;
  setPreview: (quality: PreviewQuality) => void;
  setPlaybackRate: (rate: number) => void;
  setLooping: (on: boolean) => void;
  setMuted: (on: boolean) => void;
  setCanvasZoom: (zoom: 1 | 2 | "fit") => void;
  setGuide: (guide: GuideName, on: boolean) => void;
  setTrimMode: (mode: TrimMode) => void;
  stopCutting: () => void;
  toggleCollapsed: (track: TrackName) => void;
  toggleLock: (track: TrackName) => void;
  setSoloed: (track: SoundTrack | null) => void;
  setTheatre: (on: boolean) => void;
  setReframing: (on: boolean) => void;
  setCropping: (id: string | null) => void;
  setPane: (pane: null) => void;
  choosePane: (pane: number | null) => void;
  cropPane: (pane: number | null) => void;
  pinSubject: (atMs: number, selected: string | null) => void;
  trackSubject: () => Promise<void>;
  cancelTracking: () => void;
  showFollowIndicator: (on: boolean) => void;
}

export interface CommandPlayback {
  /** Steps of shuttle speed, 0 when none. */
  state: { shuttle: number };
  seek: (ms: number) => void;
  play: () => void;
  pause: () => void;
  set: (settings: { shuttle: number }) => void;
}

/** What the editor's frame opens or moves for a command. */
export interface CommandSurfaces {
  openPalette: () => void;
  openShortcuts: () => void;
  editMarker: (id: string) => void;
  zoomTimeline: (how: "in" | "out" | "fit" | { startMs: number; endMs: number }) => void;
  /** Opens the transcript's text field of one word. */
  editWord: (at: WordAt) => void;
}

export interface CommandEditor {
  store: CommandStore;
  playback: CommandPlayback;
  surfaces: CommandSurfaces;
}

export interface Command {
  id: string;
  label: string | ((context: CommandContext) => string);
  category: Category;
  menus?: readonly MenuKind[];
  group?: string;
  checked?: (context: CommandContext) => boolean;
  destructive?: boolean;
  palette?: false;
  when: (context: CommandContext) => Availability;
  run: (editor: CommandEditor, context: CommandContext) => void;
}
