// Sending the pending change, following it until it lands, and the journal that keeps it meanwhile.
import { errorText, isNoAnswer } from "@/lib/bridge/ipc";
import { EditConflict } from "../host/platform";
import type { ClipDocument } from "../model/document";
import { recoveryOf } from "./journal";

import {
  CHANGED_ELSEWHERE,
  GIVE_UP_MS,
  KEPT_OFFLINE,
  LANDING_POLL_MS,
  LATEST_UNREADABLE,
  NOT_PICKED_UP,
  SEND_AFTER_MS,
  type InFlight,
} from "./store-types";
import { lower, merged } from "./store-settings";
import { StoreState } from "./store-state";

export abstract class StoreSaving extends StoreState {
  protected abstract settle(): void;

  protected publish() {
    if (this.disposed) return;
    this.current = this.build();
    this.keepJournal();
    this.settleWaiting();
    for (const listener of this.listeners) listener(this.current);
  }

  // ---- sending and landing

  protected sendLater() {
    this.stopSendTimer();
    this.sendTimer = setTimeout(() => void this.send(), SEND_AFTER_MS);
  }

  protected stopSendTimer() {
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

  protected async askWhetherLanded() {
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

  protected stopLanding() {
    if (this.landingPoll !== null) clearInterval(this.landingPoll);
    this.landingPoll = null;
  }

  /** Reads the document and receives it; an answer overtaken by a later read is dropped. */
  protected async read(): Promise<ClipDocument | null> {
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
    this.output.watchRender();
  }

  /** The change in flight goes back in front of what is pending. */
  protected takeBack() {
    const flight = this.sent;
    if (!flight) return;
    this.pending = merged(flight.change, this.pending);
    this.heldFrom = lower(flight.base, this.heldFrom);
    this.sent = null;
  }

  protected putBack(failure: unknown) {
    this.takeBack();
    const unanswered = isNoAnswer(failure);
    this.save = unanswered ? "offline" : "failed";
    this.failure = unanswered ? KEPT_OFFLINE : errorText(failure);
    this.publish();
  }

  protected conflict(text: string) {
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
    this.history.clear();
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

  protected async readForConflict(): Promise<ClipDocument | null> {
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

  protected landingAnswer(): boolean | null {
    if (this.disposed) return false;
    if (!this.pending && !this.sent) return true;
    return this.save === "failed" || this.save === "offline" || this.save === "conflict" ? false : null;
  }

  protected settleWaiting() {
    const answer = this.landingAnswer();
    if (answer === null || this.waiting.length === 0) return;
    const waiting = this.waiting;
    this.waiting = [];
    for (const resolve of waiting) resolve(answer);
  }

  protected readonly online = () => {
    if (this.save === "offline" || this.save === "failed") void this.send();
  };

  protected watchConnection() {
    window.addEventListener("online", this.online);
  }

  // ---- journal

  protected lookForUnsavedWork() {
    const document = this.document;
    void this.journal.read(document.clip.id).then((entry) => {
      if (this.disposed) return;
      this.looked = true;
      const untouched = !this.pending && !this.sent && !this.history.undoable;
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

  protected keepJournal() {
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
}
