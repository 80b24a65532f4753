// One open clip: the document as last read, every editor setting, and the
// change pipeline. Each edit is compiled, put on the history, folded into one
// pending change, sent after a pause and followed until the engine has
// applied it; nothing is lost to a refusal, a reload or a change made elsewhere.
import type { EditorStoreOptions } from "./store-types";
import { type EditorView } from "../model/editor-view";
import { type Selection, selectedIds, selectionOf } from "../model/selection";
import { compileChange, type EditCommand } from "../model/change";
import type { WireChange } from "../model/change";
import type { Overlay } from "../model/document-layers";
import { type CanvasZoom, type GuideName, preferences, type PreviewQuality, type TrackName, type TrimMode } from "./preferences";

/** The open clip's store: edits and their history, and every setting, over the saving and output parts. */
import { COALESCE_MS, type EditorSettings, type HistoryEntry, type PictureSize, type SoundTrack } from "./store-types";
import { merged, sameKeys, toggled } from "./store-settings";
import { StoreOutput } from "./store-output";

export class EditorStore extends StoreOutput {
  constructor(options: EditorStoreOptions) {
    super(options);
    this.lookForUnsavedWork();
    this.watchConnection();
    this.watchRender();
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

  protected joins(top: HistoryEntry | undefined, coalesce: string, now: number): boolean {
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

  protected fold(change: WireChange) {
    this.pending = merged(this.pending, change);
  }

  /**
   * After the pending change grew: show it, and send it after the pause unless
   * a conflict waits for an answer or a change is still in flight (it goes once
   * that one lands).
   */
  protected settle() {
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

  protected setting<K extends keyof EditorSettings>(name: K, value: EditorSettings[K]) {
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
