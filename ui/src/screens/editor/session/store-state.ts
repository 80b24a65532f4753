// The open clip's state and its snapshot: what every part of the store reads and publishes.
import type { EditCommand } from "../model/change";
import { clipDuration, type EditorView } from "../model/editor-view";
import { changeDerivesView, changeNeedsRender, describeChange } from "../model/change";
import { viewOf } from "../model/view";
import { shownExportRange } from "../model/timeline-ranges";
import { type Exported } from "../host/platform";
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import { FollowFlow } from "./follow-flow";
import { type Journal, type JournalEntry } from "./journal";

import {
  type Busy,
  type EditorStoreOptions,
  type ExportRange,
  type InFlight,
  type SaveState,
  type Snapshot,
  type StorePlatform,
} from "./store-types";
import { merged } from "./store-settings";
import { Settings } from "./settings";
import { Choices } from "./choices";
import { History } from "./history";

export abstract class StoreState {
  protected document: ClipDocument;
  protected currentView: EditorView;
  protected readonly platform: StorePlatform;
  protected readonly journal: Journal;

  protected pending: WireChange | null = null;
  protected sent: InFlight | null = null;
  protected heldFrom: number | null = null;
  protected save: SaveState = "saved";
  protected failure: string | null = null;
  protected renderFailure: string | null = null;
  protected exportFailure: string | null = null;
  protected exported: Exported | null = null;
  protected exactPreviewFailure: string | null = null;
  protected exactPreview: Snapshot["exactPreview"] = null;
  protected exactPreviewShown = false;
  protected busy: Busy = null;
  protected readonly history = new History();
  protected recovered: JournalEntry | null = null;
  protected storedRange: ExportRange | null = null;
  protected readonly settings: Settings;
  protected readonly choices: Choices;

  protected sendTimer: ReturnType<typeof setTimeout> | null = null;
  protected landingPoll: ReturnType<typeof setInterval> | null = null;
  protected landingSince = 0;
  protected renderWatch: ReturnType<typeof setInterval> | null = null;
  /** Raised by every read, so an overtaken answer is dropped. */
  protected reads = 0;
  /** Raised whenever progress following starts or stops. */
  protected follows = 0;
  protected followed: number | null = null;
  protected stopFollowing: (() => void) | null = null;
  protected disposed = false;
  /** Nothing is journalled until the kept entry has been looked at, or it would be forgotten unread. */
  protected looked = false;
  protected journalHolds = true;
  protected waiting: ((landed: boolean) => void)[] = [];
  protected readonly listeners = new Set<(snapshot: Snapshot) => void>();
  protected current: Snapshot;
  protected readonly subjects: FollowFlow;

  constructor(options: EditorStoreOptions) {
    this.document = options.document;
    this.platform = options.platform;
    this.journal = options.journal;
    this.currentView = viewOf(this.document, null);
    const changed = () => this.publish();
    this.settings = new Settings({ clipId: () => this.clipId, defaultKeys: options.defaultKeys ?? (() => []), changed });
    this.choices = new Choices({ view: () => this.currentView, changed });
    this.subjects = new FollowFlow({
      view: () => this.currentView,
      preparing: () => this.document.preparing !== null,
      run: (edit) => this.run(edit),
      changed,
      following: this.platform.following,
    });
    this.current = this.build();
  }

  abstract run(command: EditCommand, coalesce?: string): void;
  protected abstract publish(): void;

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

  protected get clipId() {
    return this.document.clip.id;
  }

  protected unacknowledged(): WireChange | null {
    return merged(this.sent?.change ?? null, this.pending);
  }

  protected build(): Snapshot {
    const view = this.currentView;
    const change = this.unacknowledged();
    const rendering = this.busy === "rendering" || this.document.render.working;
    return {
      ...this.settings.current,
      ...this.choices.shown(view),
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
      ...this.history.shown(),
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

  protected showView() {
    this.currentView = viewOf(this.document, this.unacknowledged());
  }
}
