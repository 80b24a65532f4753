// One open clip: the document as last read, every editor setting, and the
// change pipeline. Each edit is compiled, put on the history, folded into one
// pending change, sent after a pause and followed until the engine has
// applied it; nothing is lost to a refusal, a reload or a change made elsewhere.
import type { EditorStoreOptions } from "./store-types";
import { type EditorView } from "../model/editor-view";
import { type Selection } from "../model/selection";
import { compileChange, type EditCommand } from "../model/change";
import type { WireChange } from "../model/change";
import type { Overlay } from "../model/document-layers";
import { type CanvasZoom, type GuideName, type PreviewQuality, type TrackName, type TrimMode } from "./preferences";

/** The open clip's store: edits and their history, and every setting, over the saving and output parts. */
import { type ExportRange, type PictureSize, type SoundTrack } from "./store-types";
import { merged } from "./store-settings";
import { StoreSaving } from "./store-saving";
import { FollowFlow } from "./follow-flow";

export class EditorStore extends StoreSaving {
  constructor(options: EditorStoreOptions) {
    super(options);
    this.lookForUnsavedWork();
    this.watchConnection();
    this.output.watchRender();
  }

  // ---- edits and history

  run(command: EditCommand, coalesce?: string) {
    if (this.document.preparing || this.output.exporting) return;
    const entry = compileChange(command, this.currentView);
    if (!entry) return;
    this.history.record(entry, coalesce, this.currentView, Date.now());
    this.fold(entry.forward);
    this.settle();
  }

  /** The view a continuous edit with this key computes from, while a new edit would still join its entry. */
  coalescingFrom(coalesce: string): EditorView | null {
    return this.history.coalescingFrom(coalesce, Date.now());
  }

  undo() {
    if (this.output.exporting) return;
    this.step([this.history.undo()]);
  }

  redo() {
    if (this.output.exporting) return;
    this.step([this.history.redo()]);
  }

  /** Moves through the history until `position` entries are left to undo. */
  stepTo(position: number) {
    if (this.output.exporting) return;
    this.step(this.history.stepTo(position));
  }

  private step(changes: (WireChange | null)[]) {
    const moved = changes.filter((change) => change !== null);
    if (moved.length === 0) return;
    for (const change of moved) this.fold(change);
    this.settle();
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
    this.subjects.dispose();
    this.disposed = true;
    this.output.dispose();
    this.reads++;
    this.settleWaiting();
    this.listeners.clear();
    window.removeEventListener("online", this.online);
  }

  resume() {
    if (!this.disposed) return;
    this.disposed = false;
    this.watchConnection();
    this.output.watchRender();
  }

  // ---- renders and exports, answered by their part

  readonly render = () => this.output.render();
  readonly previewExactly = () => this.output.previewExactly();
  readonly closeExactPreview = () => this.output.closeExactPreview();
  readonly selectExportRange = (range: ExportRange) => this.output.selectExportRange(range);
  readonly exportSelection = () => this.output.exportSelection();

  // ---- following a subject, answered by its flow

  readonly pinSubject = (atMs: number, selected: string | null = null) => this.subjects.pin(atMs, selected);
  readonly movePin = (atMs: number) => this.subjects.movePin(atMs);
  readonly chooseSubjects = (...asked: Parameters<FollowFlow["choose"]>) => this.subjects.choose(...asked);
  readonly reachAround = (beforeMs: number, afterMs: number, fit: boolean) => this.subjects.reachAround(beforeMs, afterMs, fit);
  readonly showFollowIndicator = (on: boolean) => this.subjects.showIndicator(on);
  readonly stopChoosing = () => this.subjects.stopChoosing();
  readonly stretchFor = (pinMs: number) => this.subjects.stretchFor(pinMs);
  readonly trackSubject = () => this.subjects.track();
  readonly cancelTracking = () => this.subjects.cancel();
  readonly trackOf = (key: string) => this.subjects.trackOf(key);

  // ---- settings, answered by their part

  readonly chooseExport = (choice: string | null) => this.settings.chooseExport(choice);
  readonly setSnapping = (on: boolean) => this.settings.setSnapping(on);
  readonly setFollowing = (on: boolean) => this.settings.setFollowing(on);
  readonly setPreview = (quality: PreviewQuality) => this.settings.setPreview(quality);
  readonly setPlaybackRate = (rate: number) => this.settings.setPlaybackRate(rate);
  readonly setLooping = (on: boolean) => this.settings.setLooping(on);
  readonly setVolume = (volume: number) => this.settings.setVolume(volume);
  readonly setMuted = (on: boolean) => this.settings.setMuted(on);
  readonly setCanvasZoom = (zoom: CanvasZoom) => this.settings.setCanvasZoom(zoom);
  readonly setGuide = (name: GuideName, on: boolean) => this.settings.setGuide(name, on);
  readonly setTrimMode = (mode: TrimMode | "cut") => this.settings.setTrimMode(mode);
  readonly stopCutting = () => this.settings.stopCutting();
  readonly toggleCollapsed = (track: TrackName) => this.settings.toggleCollapsed(track);
  readonly toggleLock = (track: TrackName) => this.settings.toggleLock(track);
  readonly setShortcut = (command: string, keys: string[]) => this.settings.setShortcut(command, keys);
  /** Puts back the default keys of the given commands, or of every command. */
  readonly resetShortcuts = (commands?: string[]) => this.settings.resetShortcuts(commands);

  // ---- what is chosen, answered by its part

  readonly setSoloed = (track: SoundTrack | null) => this.choices.setSoloed(track);
  readonly setTheatre = (on: boolean) => this.choices.setTheatre(on);
  readonly setPane = (pane: string | null) => this.choices.setPane(pane);
  readonly choosePane = (pane: number | null) => this.choices.choosePane(pane);
  readonly cropPane = (pane: number | null) => this.choices.cropPane(pane);
  readonly setReframing = (on: boolean) => this.choices.setReframing(on);
  readonly setCropping = (overlay: string | null) => this.choices.setCropping(overlay);
  readonly select = (selection: Selection) => this.choices.select(selection);
  readonly toggleSelected = (overlay: string) => this.choices.toggleSelected(overlay);
  /** The selected overlay of the view, or null. */
  readonly selected = (): Overlay | null => this.choices.selected();
  readonly copy = (value: unknown) => this.choices.copy(value);
  readonly notePicture = (id: string, size: PictureSize) => this.choices.notePicture(id, size);
}
