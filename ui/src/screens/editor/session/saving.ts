// Saving the clip: the document as last read, the change the engine has not acknowledged on top of it
// (which together make the view), sending that change after a pause and following it until it lands.
// Nothing is lost to a refusal, a lost connection or a change made elsewhere.
import { errorText, isNoAnswer } from "@/lib/bridge/ipc";
import { EditConflict } from "../host/platform";
import { changeDerivesView, changeNeedsRender, mergeChanges } from "../model/change";
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import { type EditorView } from "../model/editor-view";
import { viewOf } from "../model/view";
import { type JournalEntry } from "./journal";
import {
  CHANGED_ELSEWHERE,
  GIVE_UP_MS,
  KEPT_OFFLINE,
  LANDING_POLL_MS,
  LATEST_UNREADABLE,
  NOT_PICKED_UP,
  SEND_AFTER_MS,
  type SaveState,
  type Snapshot,
  type StorePlatform,
} from "./store-types";

const lower = (a: number | null, b: number | null) => (a === null ? b : b === null ? a : Math.min(a, b));
const merged = (earlier: WireChange | null, later: WireChange | null) =>
  earlier && later ? mergeChanges(earlier, later) : (earlier ?? later);

interface InFlight {
  change: WireChange;
  atMs: number;
  base: number;
  /** The number of edits queued when it was sent: all of them are in it. */
  upTo: number;
}

interface Waiting {
  upTo: number;
  resolve: (landed: boolean) => void;
}

/** The change not yet acknowledged, as the journal keeps it. */
export type Unsaved = Pick<JournalEntry, "change" | "baseRevision" | "sentAtMs" | "pending">;

/** What saving needs of its store. */
export interface SavingHost {
  platform: Pick<StorePlatform, "apply" | "reload">;
  /** Called after every document read in, once the new view is published. */
  received: () => void;
  /** The edits made here were given up for the clip as it is elsewhere. */
  dropped: () => void;
  changed: () => void;
  closed: () => boolean;
}

export class Saving {
  private clip: ClipDocument;
  private shownView: EditorView;
  private pending: WireChange | null = null;
  private sent: InFlight | null = null;
  private heldFrom: number | null = null;
  private save: SaveState = "saved";
  private failure: string | null = null;
  private sendTimer: ReturnType<typeof setTimeout> | null = null;
  private landingPoll: ReturnType<typeof setInterval> | null = null;
  private landingSince = 0;
  /** Raised by every read, so an overtaken answer is dropped. */
  private reads = 0;
  private waiting: Waiting[] = [];
  /** Edits queued so far, and how many of them have landed. */
  private queued = 0;
  private landedUpTo = 0;
  /** A flush asked while a change was in flight: what is pending goes as soon as that one lands. */
  private flushOnLanding = false;

  constructor(
    document: ClipDocument,
    private readonly host: SavingHost,
  ) {
    this.clip = document;
    this.shownView = viewOf(document, null);
  }

  /** The document as last read. */
  get document(): ClipDocument {
    return this.clip;
  }

  /** The document with the unacknowledged change on top. */
  get view(): EditorView {
    return this.shownView;
  }

  get saved(): boolean {
    return this.save === "saved";
  }

  /** Whether a sent change is being followed until it lands. */
  get landing(): boolean {
    return this.landingPoll !== null;
  }

  shown(): Pick<Snapshot, "save" | "failure" | "conflictOnMarkers" | "deriving" | "needsRender"> {
    const change = this.unacknowledged();
    return {
      save: this.save,
      failure: this.failure,
      conflictOnMarkers: this.save === "conflict" && change !== null && "markers" in change,
      deriving: changeDerivesView(change),
      needsRender: this.clip.render.needsRender || (change !== null && changeNeedsRender(change)),
    };
  }

  private unacknowledged(): WireChange | null {
    return merged(this.sent?.change ?? null, this.pending);
  }

  unsaved(): Unsaved | null {
    const change = this.unacknowledged();
    if (!change) return null;
    return {
      change,
      baseRevision: lower(this.sent?.base ?? null, this.heldFrom) ?? this.clip.revision,
      sentAtMs: this.sent?.atMs ?? null,
      pending: this.pending,
    };
  }

  private showView() {
    this.shownView = viewOf(this.clip, this.unacknowledged());
  }

  // ---- the change growing

  /**
   * Edits made here grow the pending change: it shows at once and is sent after
   * the pause, unless a conflict waits for an answer or a change is still in
   * flight (it goes once that one lands).
   */
  edit(changes: readonly WireChange[]) {
    for (const change of changes) this.pending = merged(this.pending, change);
    this.queued++;
    this.settle();
  }

  /** A change kept from an earlier session goes in front of what is pending, against its own base. */
  restore(change: WireChange, baseRevision: number) {
    this.heldFrom = lower(baseRevision, this.heldFrom);
    this.pending = merged(change, this.pending);
    this.queued++;
    this.settle();
  }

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
    this.host.changed();
  }

  /** Unsaved work from an earlier session waits for the user's answer. */
  offerRecovery() {
    this.save = "recovery";
  }

  /** The user answered about the earlier session's work. */
  recoveryClosed() {
    this.save = this.pending || this.sent ? "unsaved" : "saved";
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
    if (this.sent) this.flushOnLanding = true;
    void this.send();
  }

  async send() {
    if (this.host.closed() || !this.pending || this.sent || this.save === "conflict") return;
    this.stopSendTimer();
    const flight: InFlight = {
      change: this.pending,
      atMs: Date.now(),
      base: this.heldFrom ?? this.clip.revision,
      upTo: this.queued,
    };
    this.flushOnLanding = false;
    this.pending = null;
    this.sent = flight;
    this.save = "saving";
    this.host.changed();
    try {
      await this.host.platform.apply(
        { ...flight.change, edited_at_ms: flight.atMs, base_revision: flight.base },
        { render: false },
      );
    } catch (failure) {
      if (this.host.closed() || this.sent !== flight) return;
      if (failure instanceof EditConflict) this.conflict(failure.message);
      else this.putBack(failure);
      return;
    }
    if (this.host.closed() || this.sent !== flight) return;
    this.landingSince = Date.now();
    this.landingPoll = setInterval(() => void this.askWhetherLanded(), LANDING_POLL_MS);
    void this.askWhetherLanded();
  }

  private async askWhetherLanded() {
    const document = await this.read();
    if (this.host.closed() || this.landingPoll === null) return;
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
  async read(): Promise<ClipDocument | null> {
    const read = ++this.reads;
    try {
      const document = await this.host.platform.reload();
      if (this.host.closed() || read !== this.reads) return null;
      this.received(document);
      return document;
    } catch (failure) {
      if (this.host.closed() || read !== this.reads) return null;
      this.failure = errorText(failure);
      this.host.changed();
      return null;
    }
  }

  received(document: ClipDocument) {
    if (this.pending && !this.sent && document.revision !== this.clip.revision) {
      this.heldFrom = lower(this.clip.revision, this.heldFrom);
    }
    this.clip = document;
    const flight = this.sent;
    if (flight && document.editedAtMs === flight.atMs) {
      if (this.heldFrom !== null && this.heldFrom >= flight.base) this.heldFrom = null;
      this.sent = null;
      this.landedUpTo = flight.upTo;
      this.stopLanding();
      this.failure = null;
      if (this.pending) {
        this.save = "unsaved";
        if (this.flushOnLanding) void this.send();
        else this.sendLater();
      } else {
        this.save = "saved";
      }
    } else if (flight && document.revision !== flight.base) {
      this.conflict();
    }
    this.showView();
    this.host.changed();
    this.host.received();
  }

  /** The change in flight goes back in front of what is pending. */
  private takeBack() {
    const flight = this.sent;
    if (!flight) return;
    this.pending = merged(flight.change, this.pending);
    this.heldFrom = lower(flight.base, this.heldFrom);
    this.sent = null;
    this.flushOnLanding = false;
  }

  private putBack(failure: unknown) {
    this.takeBack();
    const unanswered = isNoAnswer(failure);
    this.save = unanswered ? "offline" : "failed";
    this.failure = unanswered ? KEPT_OFFLINE : errorText(failure);
    this.host.changed();
  }

  /** Holds the change back until the user chooses; the banner shows `text`, the engine's refusal when it gave one. */
  private conflict(text = CHANGED_ELSEWHERE) {
    this.stopLanding();
    this.stopSendTimer();
    this.takeBack();
    this.save = "conflict";
    this.failure = text;
    this.host.changed();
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
    this.host.dropped();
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
    this.host.changed();
    await this.send();
  }

  private async readForConflict(): Promise<ClipDocument | null> {
    ++this.reads;
    try {
      const document = await this.host.platform.reload();
      return this.host.closed() ? null : document;
    } catch {
      if (!this.host.closed()) {
        this.failure = LATEST_UNREADABLE;
        this.host.changed();
      }
      return null;
    }
  }

  /** True once everything has landed; false when it cannot (failed, offline, conflict, closed). */
  landed(): Promise<boolean> {
    return this.whenLanded(Infinity);
  }

  /** As `landed`, for the edits made until now only: later ones are not waited for. */
  landedSoFar(): Promise<boolean> {
    return this.whenLanded(this.queued);
  }

  private whenLanded(upTo: number): Promise<boolean> {
    const now = this.landingAnswer(upTo);
    return now === null ? new Promise((resolve) => this.waiting.push({ upTo, resolve })) : Promise.resolve(now);
  }

  private landingAnswer(upTo: number): boolean | null {
    if (this.host.closed()) return false;
    if ((!this.pending && !this.sent) || this.landedUpTo >= upTo) return true;
    return this.save === "failed" || this.save === "offline" || this.save === "conflict" ? false : null;
  }

  /** Answers those waiting in `landed` once their answer is known. */
  settleWaiting() {
    const waiting = this.waiting;
    this.waiting = [];
    for (const waiter of waiting) {
      const answer = this.landingAnswer(waiter.upTo);
      if (answer === null) this.waiting.push(waiter);
      else waiter.resolve(answer);
    }
  }

  private readonly online = () => {
    if (this.save === "offline" || this.save === "failed") void this.send();
  };

  /** A change kept offline goes as soon as the connection is back. */
  watchConnection() {
    window.addEventListener("online", this.online);
  }

  /** Stops every timer and drops answers still on their way; called once the store is closed. */
  dispose() {
    this.stopSendTimer();
    this.stopLanding();
    this.reads++;
    this.settleWaiting();
    window.removeEventListener("online", this.online);
  }
}
