// One open clip. The store owns the parts that keep it and answers the views
// and commands for them: each edit is compiled, put on the history and handed
// to saving, which shows it at once and sends it after a pause; the parts
// publish through the store, which builds one snapshot of them all.
import { type EditorView } from "../model/editor-view";
import { type Selection } from "../model/selection";
import { compileChange, type EditCommand } from "../model/change";
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import type { Overlay } from "../model/document-layers";
import { Choices } from "./choices";
import { FollowFlow } from "./follow-flow";
import { History } from "./history";
import { Output } from "./output";
import { type CanvasZoom, type GuideName, type PreviewQuality, type TrackName, type TrimMode } from "./preferences";
import { Saving } from "./saving";
import { Settings } from "./settings";
import { type EditorStoreOptions, type ExportRange, type PictureSize, type Snapshot, type SoundTrack } from "./store-types";
import { UnsavedWork } from "./unsaved-work";

export class EditorStore {
  private readonly saving: Saving;
  private readonly history = new History();
  private readonly unsaved: UnsavedWork;
  private readonly output: Output;
  private readonly settings: Settings;
  private readonly choices: Choices;
  private readonly subjects: FollowFlow;
  private readonly listeners = new Set<(snapshot: Snapshot) => void>();
  private current: Snapshot;
  private disposed = false;

  constructor({ document, platform, journal, defaultKeys }: EditorStoreOptions) {
    const changed = () => this.publish();
    const closed = () => this.disposed;
    const saving = new Saving(document, {
      platform,
      received: () => this.output.watchRender(),
      dropped: () => this.history.clear(),
      changed,
      closed,
    });
    this.saving = saving;
    this.unsaved = new UnsavedWork({
      journal,
      document: () => saving.document,
      unsaved: () => saving.unsaved(),
      edited: () => saving.unsaved() !== null || this.history.undoable,
      offered: () => saving.offerRecovery(),
      restore: (entry) => saving.restore(entry.change, entry.baseRevision),
      discarded: () => saving.recoveryClosed(),
      changed,
      closed,
    });
    this.output = new Output({
      platform,
      document: () => saving.document,
      view: () => saving.view,
      whenLanded: () => {
        saving.flush();
        return saving.landedSoFar();
      },
      saved: () => saving.saved,
      landing: () => saving.landing,
      read: () => saving.read(),
      exportChoice: () => this.settings.current.exportChoice,
      changed,
      closed,
    });
    this.settings = new Settings({ clipId: () => saving.document.clip.id, defaultKeys: defaultKeys ?? (() => []), changed });
    this.choices = new Choices({ view: () => saving.view, changed });
    this.subjects = new FollowFlow({
      view: () => saving.view,
      preparing: () => saving.document.preparing !== null,
      run: (edit) => this.run(edit),
      changed,
      following: platform.following,
    });
    this.current = this.build();
    this.unsaved.lookForKeptWork();
    saving.watchConnection();
    this.output.watchRender();
    void this.output.takeUpRunning();
  }

  // ---- the snapshot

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

  private build(): Snapshot {
    const view = this.saving.view;
    return {
      ...this.settings.current,
      ...this.choices.shown(view),
      view,
      document: this.saving.document,
      ...this.saving.shown(),
      ...this.history.shown(),
      ...this.output.shown(),
      recovered: this.unsaved.shown(),
      subjectFollow: this.subjects.current,
    };
  }

  private publish() {
    if (this.disposed) return;
    this.current = this.build();
    this.unsaved.keep();
    this.saving.settleWaiting();
    for (const listener of this.listeners) listener(this.current);
  }

  // ---- edits and history

  run(command: EditCommand, coalesce?: string) {
    if (this.saving.document.preparing || this.output.exporting) return;
    const view = this.saving.view;
    const entry = compileChange(command, view);
    if (!entry) return;
    this.history.record(entry, coalesce, view, Date.now());
    this.saving.edit([entry.forward]);
  }

  /** The view a continuous edit with this key computes from, while a new edit would still join its entry. */
  coalescingFrom(coalesce: string): EditorView | null {
    return this.history.coalescingFrom(coalesce, Date.now());
  }

  undo() {
    if (!this.output.exporting) this.step(this.history.undo());
  }

  redo() {
    if (!this.output.exporting) this.step(this.history.redo());
  }

  /** Moves through the history until `position` entries are left to undo. */
  stepTo(position: number) {
    if (!this.output.exporting) this.step(this.history.stepTo(position));
  }

  private step(changes: WireChange[]) {
    if (changes.length > 0) this.saving.edit(changes);
  }

  // ---- lifetime

  dispose() {
    this.disposed = true;
    this.subjects.dispose();
    this.output.dispose();
    this.saving.dispose();
    this.listeners.clear();
  }

  resume() {
    if (!this.disposed) return;
    this.disposed = false;
    this.saving.watchConnection();
    this.output.watchRender();
  }

  // ---- saving and unsaved work, answered by their parts

  /** Sends what is pending now. */
  readonly flush = () => this.saving.flush();
  readonly send = () => this.saving.send();
  readonly refresh = () => this.saving.read();
  readonly received = (document: ClipDocument) => this.saving.received(document);
  /** "Reload latest": the clip as it is now, without the edits made here. */
  readonly takeTheirs = () => this.saving.takeTheirs();
  /** "Keep my changes": the edits go out at once against the latest revision. */
  readonly keepMine = () => this.saving.keepMine();
  /** True once everything has landed; false when it cannot (failed, offline, conflict, closed). */
  readonly landed = () => this.saving.landed();
  /** "Take them back". */
  readonly restoreUnsavedWork = () => this.unsaved.restore();
  /** "Discard". */
  readonly discardUnsavedWork = () => this.unsaved.discard();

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
