// The open clip's state and its snapshot: what every part of the store reads and publishes.
import type { EditCommand } from "../model/change";
import { type EditorView } from "../model/editor-view";
import { changeDerivesView, changeNeedsRender, describeChange } from "../model/change";
import { viewOf } from "../model/view";
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import { FollowFlow } from "./follow-flow";
import { type Journal, type JournalEntry } from "./journal";

import { type EditorStoreOptions, type InFlight, type SaveState, type Snapshot, type StorePlatform } from "./store-types";
import { merged } from "./store-settings";
import { Settings } from "./settings";
import { Output } from "./output";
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
  protected readonly history = new History();
  protected recovered: JournalEntry | null = null;
  protected readonly settings: Settings;
  protected readonly choices: Choices;

  protected sendTimer: ReturnType<typeof setTimeout> | null = null;
  protected landingPoll: ReturnType<typeof setInterval> | null = null;
  protected landingSince = 0;
  /** Raised by every read, so an overtaken answer is dropped. */
  protected reads = 0;
  protected disposed = false;
  /** Nothing is journalled until the kept entry has been looked at, or it would be forgotten unread. */
  protected looked = false;
  protected journalHolds = true;
  protected waiting: ((landed: boolean) => void)[] = [];
  protected readonly listeners = new Set<(snapshot: Snapshot) => void>();
  protected current: Snapshot;
  protected readonly subjects: FollowFlow;
  protected readonly output: Output;

  constructor(options: EditorStoreOptions) {
    this.document = options.document;
    this.platform = options.platform;
    this.journal = options.journal;
    this.currentView = viewOf(this.document, null);
    const changed = () => this.publish();
    this.settings = new Settings({ clipId: () => this.clipId, defaultKeys: options.defaultKeys ?? (() => []), changed });
    this.choices = new Choices({ view: () => this.currentView, changed });
    this.output = new Output({
      platform: this.platform,
      document: () => this.document,
      view: () => this.currentView,
      whenLanded: () => {
        this.flush();
        return this.landed();
      },
      saved: () => this.save === "saved",
      landing: () => this.landingPoll !== null,
      read: () => this.read(),
      exportChoice: () => this.settings.current.exportChoice,
      changed,
      closed: () => this.disposed,
    });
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
  abstract flush(): void;
  abstract landed(): Promise<boolean>;
  protected abstract read(): Promise<ClipDocument | null>;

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
    return {
      ...this.settings.current,
      ...this.choices.shown(view),
      view,
      document: this.document,
      save: this.save,
      failure: this.failure,
      conflictOnMarkers: this.save === "conflict" && change !== null && "markers" in change,
      deriving: changeDerivesView(change),
      ...this.history.shown(),
      ...this.output.shown(),
      needsRender: this.document.render.needsRender || (change !== null && changeNeedsRender(change)),
      recovered: this.recovered ? { at: this.recovered.at, describing: describeChange(this.recovered.change) } : null,
      subjectFollow: this.subjects.current,
    };
  }

  protected showView() {
    this.currentView = viewOf(this.document, this.unacknowledged());
  }
}
