// One open clip: the document as last read, every editor setting, and the
// change pipeline. Each edit is compiled, put on the history, folded into one
// pending change, sent after a pause and followed until the engine has
// applied it; nothing is lost to a refusal, a reload or a change made elsewhere.
import { clipDuration, type EditorView } from "../model/editor-view";
import { type Selection, selectedIds, selectionOf } from "../model/selection";
import { errorText, isNoAnswer } from "@/lib/bridge/ipc";
import {
  changeDerivesView,
  changeNeedsRender,
  compileChange,
  describeChange,
  type EditCommand,
  mergeChanges,
} from "../model/change";
import { viewOf } from "../model/view";
import { shownExportRange, storedExportRange } from "../model/timeline-view";
import { EditConflict, type EditorPlatform, type Exported } from "../host/platform";
import type { WireChange } from "../model/change";
import type { ClipDocument, Overlay } from "../model/document";
import { FollowFlow, type SubjectFollow } from "./follow-flow";
import { type Journal, type JournalEntry, recoveryOf } from "./journal";
import {
  type CanvasZoom,
  GUIDE_NAMES,
  type GuideName,
  type Guides,
  preferences,
  type PreviewQuality,
  type Shortcuts,
  type TrackName,
  type TrimMode,
} from "./preferences";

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
  "apply" | "reload" | "render" | "renderPreview" | "followRender" | "exportSelection" | "following"
>;

interface HistoryEntry {
  describing: string;
  forward: WireChange;
  backward: WireChange;
  coalesce?: string;
  atMs: number;
  /** The view before the first edit of a coalesced run. */
  from?: EditorView;
}

interface InFlight {
  change: WireChange;
  atMs: number;
  base: number;
}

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

export interface Snapshot extends EditorSettings {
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

const lower = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.min(a, b));
const merged = (earlier: WireChange | null, later: WireChange | null) =>
  earlier && later ? mergeChanges(earlier, later) : (earlier ?? later);
const sameKeys = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((key, index) => key === b[index]);

function hasTrack(view: EditorView, track: SoundTrack): boolean {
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

export class EditorStore {
  private document: ClipDocument;
  private currentView: EditorView;
  private readonly platform: StorePlatform;
  private readonly journal: Journal;
  private readonly defaultKeys: (command: string) => readonly string[];

  private pending: WireChange | null = null;
  private sent: InFlight | null = null;
  private heldFrom: number | null = null;
  private save: SaveState = "saved";
  private failure: string | null = null;
  private renderFailure: string | null = null;
  private exportFailure: string | null = null;
  private exported: Exported | null = null;
  private exactPreviewFailure: string | null = null;
  private exactPreview: Snapshot["exactPreview"] = null;
  private exactPreviewShown = false;
  private busy: Busy = null;
  private past: HistoryEntry[] = [];
  private future: HistoryEntry[] = [];
  private recovered: JournalEntry | null = null;
  private storedRange: ExportRange | null = null;
  private settings: EditorSettings;

  private sendTimer: ReturnType<typeof setTimeout> | null = null;
  private landingPoll: ReturnType<typeof setInterval> | null = null;
  private landingSince = 0;
  private renderWatch: ReturnType<typeof setInterval> | null = null;
  /** Raised by every read, so an overtaken answer is dropped. */
  private reads = 0;
  /** Raised whenever progress following starts or stops. */
  private follows = 0;
  private followed: number | null = null;
  private stopFollowing: (() => void) | null = null;
  private disposed = false;
  /** Nothing is journalled until the kept entry has been looked at, or it would be forgotten unread. */
  private looked = false;
  private journalHolds = true;
  private waiting: ((landed: boolean) => void)[] = [];
  private readonly listeners = new Set<(snapshot: Snapshot) => void>();
  private current: Snapshot;
  private readonly subjects: FollowFlow;

  constructor(options: EditorStoreOptions) {
    this.document = options.document;
    this.platform = options.platform;
    this.journal = options.journal;
    this.defaultKeys = options.defaultKeys ?? (() => []);
    this.settings = readSettings(this.clipId);
    this.currentView = viewOf(this.document, null);
    this.subjects = new FollowFlow({
      view: () => this.currentView,
      preparing: () => this.document.preparing !== null,
      run: (edit) => this.run(edit),
      changed: () => this.publish(),
      following: this.platform.following,
    });
    this.current = this.build();
    this.lookForUnsavedWork();
    this.watchConnection();
    this.watchRender();
  }

  // ---- snapshot

  subscribe(listener: (snapshot: Snapshot) => void) {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  snapshot(): Snapshot {
    return this.current;
  }

  view(): EditorView {
    return this.current.view;
  }

  private get clipId() {
    return this.document.clip.id;
  }

  private unacknowledged(): WireChange | null {
    return merged(this.sent?.change ?? null, this.pending);
  }

  private build(): Snapshot {
    const view = this.currentView;
    const change = this.unacknowledged();
    if (this.settings.soloed && !hasTrack(view, this.settings.soloed)) this.settings = { ...this.settings, soloed: null };
    const rendering = this.busy === "rendering" || this.document.render.working;
    return {
      ...this.settings,
      view,
      document: this.document,
      save: this.save,
      failure: this.failure,
      renderFailure: this.renderFailure,
      exportRange: shownExportRange(this.storedRange, clipDuration(view)),
      exportFailure: this.exportFailure,
      exported: this.exported,
      conflictOnMarkers: this.save === "conflict" && change !== null && "markers" in change,
      deriving: changeDerivesView(change),
      canUndo: this.past.length > 0,
      canRedo: this.future.length > 0,
      undoing: this.past.at(-1)?.describing ?? null,
      redoing: this.future.at(-1)?.describing ?? null,
      history: this.past.map((entry) => entry.describing),
      undone: this.future.map((entry) => entry.describing).reverse(),
      busy: this.busy,
      exactPreview: this.exactPreview,
      exactPreviewFailure: this.exactPreviewFailure,
      exactPreviewShown: this.exactPreviewShown,
      renderProgress:
        this.busy === "previewing"
          ? this.followed
          : rendering
            ? ((this.busy === "rendering" ? this.followed : null) ?? this.document.render.progress)
            : null,
      exportProgress: this.busy === "exporting" ? this.followed : null,
      needsRender: this.document.render.needsRender || (change !== null && changeNeedsRender(change)),
      recovered: this.recovered ? { at: this.recovered.at, describing: describeChange(this.recovered.change) } : null,
      subjectFollow: this.subjects.current,
    };
  }

  private publish() {
    if (this.disposed) return;
    this.current = this.build();
    this.keepJournal();
    this.settleWaiting();
    for (const listener of this.listeners) listener(this.current);
  }

  private showView() {
    this.currentView = viewOf(this.document, this.unacknowledged());
  }

  // ---- edits and history

  run(command: EditCommand, coalesce?: string) {
    if (this.document.preparing || this.busy === "exporting") return;
    const entry = compileChange(command, this.currentView);
    if (!entry) return;
    const now = Date.now();
    const top = this.past.at(-1);
    if (coalesce !== undefined && this.joins(top, coalesce, now)) {
      this.past[this.past.length - 1] = { ...top!, forward: entry.forward, atMs: now };
    } else {
      this.past.push({ ...entry, coalesce, atMs: now, ...(coalesce !== undefined ? { from: this.currentView } : {}) });
    }
    this.future = [];
    this.fold(entry.forward);
    this.settle();
  }

  private joins(top: HistoryEntry | undefined, coalesce: string, now: number): boolean {
    return top?.coalesce === coalesce && now - top.atMs < COALESCE_MS && this.future.length === 0;
  }

  /** The view a continuous edit with this key computes from, while a new edit would still join its entry. */
  coalescingFrom(coalesce: string): EditorView | null {
    const top = this.past.at(-1);
    return this.joins(top, coalesce, Date.now()) ? (top!.from ?? null) : null;
  }

  undo() {
    if (this.busy === "exporting" || this.past.length === 0) return;
    const entry = this.past.pop()!;
    this.future.push(entry);
    this.fold(entry.backward);
    this.settle();
  }

  redo() {
    if (this.busy === "exporting" || this.future.length === 0) return;
    const entry = this.future.pop()!;
    this.past.push(entry);
    this.fold(entry.forward);
    this.settle();
  }

  /** Moves through the history until `position` entries are left to undo. */
  stepTo(position: number) {
    if (this.busy === "exporting") return;
    const wanted = Math.max(0, Math.min(this.past.length + this.future.length, position));
    let moved = false;
    while (this.past.length > wanted) {
      const entry = this.past.pop()!;
      this.future.push(entry);
      this.fold(entry.backward);
      moved = true;
    }
    while (this.past.length < wanted) {
      const entry = this.future.pop()!;
      this.past.push(entry);
      this.fold(entry.forward);
      moved = true;
    }
    if (moved) this.settle();
  }

  private fold(change: WireChange) {
    this.pending = merged(this.pending, change);
  }

  /**
   * After the pending change grew: show it, and send it after the pause unless
   * a conflict waits for an answer or a change is still in flight (it goes once
   * that one lands).
   */
  private settle() {
    this.showView();
    if (this.save !== "conflict") {
      this.failure = null;
      if (this.sent) {
        this.save = "saving";
      } else {
        this.save = "unsaved";
        this.sendLater();
      }
    }
    this.publish();
  }

  // ---- sending and landing

  private sendLater() {
    this.stopSendTimer();
    this.sendTimer = setTimeout(() => void this.send(), SEND_AFTER_MS);
  }

  private stopSendTimer() {
    if (this.sendTimer !== null) clearTimeout(this.sendTimer);
    this.sendTimer = null;
  }

  /** Sends what is pending now. */
  flush() {
    this.stopSendTimer();
    void this.send();
  }

  async send() {
    if (this.disposed || !this.pending || this.sent || this.save === "conflict") return;
    this.stopSendTimer();
    const flight: InFlight = { change: this.pending, atMs: Date.now(), base: this.heldFrom ?? this.document.revision };
    this.pending = null;
    this.sent = flight;
    this.save = "saving";
    this.publish();
    try {
      await this.platform.apply({ ...flight.change, edited_at_ms: flight.atMs, base_revision: flight.base }, { render: false });
    } catch (failure) {
      if (this.disposed || this.sent !== flight) return;
      if (failure instanceof EditConflict) this.conflict(failure.message);
      else this.putBack(failure);
      return;
    }
    if (this.disposed || this.sent !== flight) return;
    this.landingSince = Date.now();
    this.landingPoll = setInterval(() => void this.askWhetherLanded(), LANDING_POLL_MS);
    void this.askWhetherLanded();
  }

  private async askWhetherLanded() {
    const document = await this.read();
    if (this.disposed || this.landingPoll === null) return;
    if (!this.sent) return this.stopLanding();
    if (document?.render.failure) {
      this.stopLanding();
      const text = document.render.failure;
      if (text.includes("edit conflict:")) this.conflict(text);
      else this.putBack(text);
      return;
    }
    if (Date.now() - this.landingSince > GIVE_UP_MS) {
      this.stopLanding();
      this.putBack(NOT_PICKED_UP);
    }
  }

  private stopLanding() {
    if (this.landingPoll !== null) clearInterval(this.landingPoll);
    this.landingPoll = null;
  }

  /** Reads the document and receives it; an answer overtaken by a later read is dropped. */
  private async read(): Promise<ClipDocument | null> {
    const read = ++this.reads;
    try {
      const document = await this.platform.reload();
      if (this.disposed || read !== this.reads) return null;
      this.received(document);
      return document;
    } catch (failure) {
      if (this.disposed || read !== this.reads) return null;
      this.failure = errorText(failure);
      this.publish();
      return null;
    }
  }

  refresh() {
    return this.read();
  }

  received(document: ClipDocument) {
    if (this.pending && !this.sent && document.revision !== this.document.revision) {
      this.heldFrom = lower(this.document.revision, this.heldFrom);
    }
    this.document = document;
    const flight = this.sent;
    if (flight && document.editedAtMs === flight.atMs) {
      if (this.heldFrom !== null && this.heldFrom >= flight.base) this.heldFrom = null;
      this.sent = null;
      this.stopLanding();
      this.failure = null;
      if (this.pending) {
        this.save = "unsaved";
        this.sendLater();
      } else {
        this.save = "saved";
      }
    } else if (flight && document.revision !== flight.base) {
      this.conflict(CHANGED_ELSEWHERE);
    }
    this.showView();
    this.publish();
    this.watchRender();
  }

  /** The change in flight goes back in front of what is pending. */
  private takeBack() {
    const flight = this.sent;
    if (!flight) return;
    this.pending = merged(flight.change, this.pending);
    this.heldFrom = lower(flight.base, this.heldFrom);
    this.sent = null;
  }

  private putBack(failure: unknown) {
    this.takeBack();
    const unanswered = isNoAnswer(failure);
    this.save = unanswered ? "offline" : "failed";
    this.failure = unanswered ? KEPT_OFFLINE : errorText(failure);
    this.publish();
  }

  private conflict(text: string) {
    this.stopLanding();
    this.stopSendTimer();
    this.takeBack();
    this.save = "conflict";
    this.failure = text;
    this.publish();
  }

  /** "Reload latest": the clip as it is now, without the edits made here. */
  async takeTheirs() {
    const document = await this.readForConflict();
    if (!document) return;
    this.stopLanding();
    this.stopSendTimer();
    this.pending = null;
    this.sent = null;
    this.heldFrom = null;
    this.past = [];
    this.future = [];
    this.save = "saved";
    this.failure = null;
    this.received(document);
  }

  /** "Keep my changes": the edits go out at once against the latest revision. */
  async keepMine() {
    const document = await this.readForConflict();
    if (!document) return;
    this.received(document);
    this.heldFrom = null;
    this.save = this.pending ? "unsaved" : "saved";
    this.failure = null;
    this.publish();
    await this.send();
  }

  private async readForConflict(): Promise<ClipDocument | null> {
    ++this.reads;
    try {
      const document = await this.platform.reload();
      return this.disposed ? null : document;
    } catch {
      if (!this.disposed) {
        this.failure = LATEST_UNREADABLE;
        this.publish();
      }
      return null;
    }
  }

  /** True once everything has landed; false when it cannot (failed, offline, conflict, disposed). */
  landed(): Promise<boolean> {
    const now = this.landingAnswer();
    return now === null ? new Promise((resolve) => this.waiting.push(resolve)) : Promise.resolve(now);
  }

  private landingAnswer(): boolean | null {
    if (this.disposed) return false;
    if (!this.pending && !this.sent) return true;
    return this.save === "failed" || this.save === "offline" || this.save === "conflict" ? false : null;
  }

  private settleWaiting() {
    const answer = this.landingAnswer();
    if (answer === null || this.waiting.length === 0) return;
    const waiting = this.waiting;
    this.waiting = [];
    for (const resolve of waiting) resolve(answer);
  }

  private readonly online = () => {
    if (this.save === "offline" || this.save === "failed") void this.send();
  };

  private watchConnection() {
    window.addEventListener("online", this.online);
  }

  // ---- journal

  private lookForUnsavedWork() {
    const document = this.document;
    void this.journal.read(document.clip.id).then((entry) => {
      if (this.disposed) return;
      this.looked = true;
      const untouched = !this.pending && !this.sent && this.past.length === 0;
      const recovery = recoveryOf(entry, document);
      if (recovery.offer && untouched) {
        this.recovered = recovery.offer;
        this.save = "recovery";
      } else if (!recovery.offer && recovery.forget && untouched) {
        this.journal.forget(document.clip.id);
        this.journalHolds = false;
      }
      this.publish();
    });
  }

  private keepJournal() {
    if (!this.looked || !this.clipId || this.recovered) return;
    const change = this.unacknowledged();
    if (!change) {
      if (this.journalHolds) this.journal.forget(this.clipId);
      this.journalHolds = false;
      return;
    }
    this.journal.write({
      clipId: this.clipId,
      change,
      baseRevision: lower(this.sent?.base ?? null, this.heldFrom) ?? this.document.revision,
      at: Date.now(),
      sentAtMs: this.sent?.atMs ?? null,
      pending: this.pending,
    });
    this.journalHolds = true;
  }

  /** "Take them back". */
  restoreUnsavedWork() {
    const entry = this.recovered;
    if (!entry) return;
    this.recovered = null;
    this.heldFrom = lower(entry.baseRevision, this.heldFrom);
    this.pending = merged(entry.change, this.pending);
    this.settle();
  }

  /** "Discard". */
  discardUnsavedWork() {
    if (!this.recovered) return;
    this.recovered = null;
    this.journal.forget(this.clipId);
    this.save = this.pending || this.sent ? "unsaved" : "saved";
    this.publish();
  }

  // ---- render, exact preview, export

  private follow() {
    const follow = ++this.follows;
    this.followed = null;
    this.stopFollowing?.();
    this.stopFollowing = this.platform.followRender((fraction) => {
      if (follow !== this.follows || this.disposed) return;
      this.followed = fraction;
      this.publish();
    });
  }

  private stopFollow() {
    this.follows++;
    this.stopFollowing?.();
    this.stopFollowing = null;
    this.followed = null;
  }

  private async whenLanded(): Promise<boolean> {
    this.flush();
    return (await this.landed()) && !this.disposed;
  }

  async render() {
    if (this.busy) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "rendering";
    this.renderFailure = null;
    this.follow();
    this.publish();
    try {
      await this.platform.render();
      await this.read();
    } catch (failure) {
      this.renderFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  async previewExactly() {
    if (this.busy || !this.document.capabilities.canPreview) return;
    if (!(await this.whenLanded()) || this.busy) return;
    this.busy = "previewing";
    this.exactPreviewFailure = null;
    this.exactPreviewShown = true;
    this.follow();
    this.publish();
    try {
      this.exactPreview = { url: await this.platform.renderPreview(), madeAt: Date.now() };
    } catch (failure) {
      this.exactPreview = null;
      this.exactPreviewFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  closeExactPreview() {
    this.exactPreviewShown = false;
    if (this.busy !== "previewing") {
      this.exactPreview = null;
      this.exactPreviewFailure = null;
    }
    this.publish();
  }

  selectExportRange(range: ExportRange) {
    if (this.busy === "exporting") return;
    this.storedRange = storedExportRange(range, clipDuration(this.currentView));
    this.exportFailure = null;
    this.publish();
  }

  chooseExport(choice: string | null) {
    this.settings = { ...this.settings, exportChoice: choice };
    preferences.exportChoice.write(choice);
    this.publish();
  }

  async exportSelection() {
    if (this.busy || this.document.preparing || !this.document.capabilities.rerenderable) return;
    if (this.save !== "saved") {
      this.exportFailure = SAVE_BEFORE_EXPORT;
      this.publish();
      return;
    }
    this.busy = "exporting";
    this.exportFailure = null;
    this.exported = null;
    this.follow();
    this.publish();
    try {
      this.exported = await this.platform.exportSelection(this.current.exportRange, this.settings.exportChoice);
    } catch (failure) {
      this.exportFailure = errorText(failure);
    } finally {
      this.endBusy();
    }
  }

  private endBusy() {
    this.busy = null;
    this.stopFollow();
    this.publish();
  }

  /** While the engine renders this clip, the document is read every few seconds for its progress. */
  private watchRender() {
    const wanted = !this.disposed && !this.document.preparing && this.document.render.working;
    if (wanted && this.renderWatch === null) {
      this.renderWatch = setInterval(() => {
        if (this.landingPoll === null) void this.read();
      }, RENDER_WATCH_MS);
    } else if (!wanted && this.renderWatch !== null) {
      clearInterval(this.renderWatch);
      this.renderWatch = null;
    }
  }

  // ---- following a subject

  pinSubject(atMs: number, selected: string | null = null) {
    this.subjects.pin(atMs, selected);
  }

  movePin(atMs: number) {
    this.subjects.movePin(atMs);
  }

  chooseSubjects(...asked: Parameters<FollowFlow["choose"]>) {
    this.subjects.choose(...asked);
  }

  reachAround(beforeMs: number, afterMs: number, fit: boolean) {
    this.subjects.reachAround(beforeMs, afterMs, fit);
  }

  showFollowIndicator(on: boolean) {
    this.subjects.showIndicator(on);
  }

  stopChoosing() {
    this.subjects.stopChoosing();
  }

  stretchFor(pinMs: number) {
    return this.subjects.stretchFor(pinMs);
  }

  trackSubject() {
    return this.subjects.track();
  }

  cancelTracking() {
    this.subjects.cancel();
  }

  trackOf(key: string) {
    return this.subjects.trackOf(key);
  }

  // ---- lifetime

  dispose() {
    this.stopSendTimer();
    this.stopLanding();
    this.stopFollow();
    this.subjects.dispose();
    this.disposed = true;
    this.watchRender();
    this.reads++;
    this.settleWaiting();
    this.listeners.clear();
    window.removeEventListener("online", this.online);
  }

  resume() {
    if (!this.disposed) return;
    this.disposed = false;
    this.watchConnection();
    this.watchRender();
  }

  // ---- selection and settings

  private setting<K extends keyof EditorSettings>(name: K, value: EditorSettings[K]) {
    this.settings = { ...this.settings, [name]: value };
    this.publish();
  }

  setSnapping(on: boolean) {
    preferences.snapping.write(on);
    this.setting("snapping", on);
  }

  setFollowing(on: boolean) {
    preferences.followPlayhead.write(on);
    this.setting("following", on);
  }

  setPreview(quality: PreviewQuality) {
    preferences.preview.write(quality);
    this.setting("preview", quality);
  }

  setPlaybackRate(rate: number) {
    preferences.playbackRate.write(rate);
    this.setting("playbackRate", preferences.playbackRate.read());
  }

  setLooping(on: boolean) {
    preferences.loop.write(on);
    this.setting("looping", on);
  }

  setVolume(volume: number) {
    const held = Math.min(1, Math.max(0, volume));
    preferences.volume.write(held);
    this.setting("volume", held);
  }

  setMuted(on: boolean) {
    preferences.muted.write(on);
    this.setting("muted", on);
  }

  setCanvasZoom(zoom: CanvasZoom) {
    preferences.canvasZoom.write(zoom);
    this.setting("canvasZoom", zoom);
  }

  setGuide(name: GuideName, on: boolean) {
    preferences.guide(name).write(on);
    this.setting("guides", { ...this.settings.guides, [name]: on });
  }

  setTrimMode(mode: TrimMode | "cut") {
    if (mode === "cut") {
      // Cutting is a moment's mode: it is never kept, and stopping returns to the mode before it.
      if (this.settings.trimMode !== "cut") this.settings = { ...this.settings, cutFrom: this.settings.trimMode };
    } else {
      preferences.trimMode.write(mode);
    }
    this.setting("trimMode", mode);
  }

  stopCutting() {
    if (this.settings.trimMode === "cut") this.setting("trimMode", this.settings.cutFrom);
  }

  toggleCollapsed(track: TrackName) {
    const collapsed = toggled(this.settings.collapsed, track);
    preferences.collapsed.write(collapsed);
    this.setting("collapsed", collapsed);
  }

  toggleLock(track: TrackName) {
    const locked = toggled(this.settings.locked, track);
    preferences.locks(this.clipId).write(locked);
    this.setting("locked", locked);
  }

  setSoloed(track: SoundTrack | null) {
    this.setting("soloed", track);
  }

  setTheatre(on: boolean) {
    this.setting("theatre", on);
  }

  setPane(pane: string | null) {
    this.setting("pane", pane);
  }

  choosePane(pane: number | null) {
    this.setting("chosenPane", pane);
  }

  cropPane(pane: number | null) {
    this.setting("croppingPane", pane);
  }

  setReframing(on: boolean) {
    this.settings = { ...this.settings, reframing: on, ...(on ? { cropping: null, pane: null, chosenPane: null } : {}) };
    this.publish();
  }

  setCropping(overlay: string | null) {
    this.settings = {
      ...this.settings,
      cropping: overlay,
      ...(overlay !== null ? { pane: null, reframing: false, selection: { kind: "overlay", id: overlay } } : {}),
    };
    this.publish();
  }

  select(selection: Selection) {
    const keepsCropping = selection.kind === "overlay" && selection.id === this.settings.cropping;
    this.settings = { ...this.settings, selection, pane: null, cropping: keepsCropping ? this.settings.cropping : null };
    this.publish();
  }

  toggleSelected(overlay: string) {
    this.setting("selection", selectionOf(toggled(selectedIds(this.settings.selection), overlay)));
  }

  /** The selected overlay of the view, or null. */
  selected(): Overlay | null {
    const selection = this.settings.selection;
    if (selection.kind !== "overlay") return null;
    return this.currentView.overlays.find((overlay) => overlay.id === selection.id) ?? null;
  }

  copy(value: unknown) {
    this.setting("clipboard", value);
  }

  notePicture(id: string, size: PictureSize) {
    const noted = this.settings.pictures[id];
    if (size.width <= 0 || size.height <= 0) return;
    if (noted && noted.width === size.width && noted.height === size.height) return;
    this.setting("pictures", { ...this.settings.pictures, [id]: size });
  }

  setShortcut(command: string, keys: string[]) {
    const { [command]: _replaced, ...others } = this.settings.shortcuts;
    const shortcuts = sameKeys(keys, this.defaultKeys(command)) ? others : { ...others, [command]: keys };
    preferences.shortcuts.write(shortcuts);
    this.setting("shortcuts", shortcuts);
  }

  /** Puts back the default keys of the given commands, or of every command. */
  resetShortcuts(commands?: string[]) {
    const shortcuts = commands
      ? Object.fromEntries(Object.entries(this.settings.shortcuts).filter(([command]) => !commands.includes(command)))
      : {};
    preferences.shortcuts.write(shortcuts);
    this.setting("shortcuts", shortcuts);
  }
}

function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((each) => each !== item) : [...list, item];
}
