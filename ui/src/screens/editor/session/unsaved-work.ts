// Unsaved work kept in the journal while the engine has not acknowledged it, and offered back when
// the clip opens after a reload, a crash or a closed window.
import { describeChange } from "../model/change";
import type { ClipDocument } from "../model/document";
import { type Journal, type JournalEntry, recoveryOf } from "./journal";
import type { Unsaved } from "./saving";
import type { Snapshot } from "./store-types";

/** What the unsaved work needs of its store. */
export interface UnsavedWorkHost {
  journal: Journal;
  document: () => ClipDocument;
  /** The change the engine has not acknowledged; null when everything is saved. */
  unsaved: () => Unsaved | null;
  /** Whether anything was edited since the clip opened. */
  edited: () => boolean;
  /** Holds saving while the user decides about the kept work. */
  offered: () => void;
  /** Puts the kept work back in front of the pending change. */
  restore: (entry: JournalEntry) => void;
  /** The kept work was thrown away. */
  discarded: () => void;
  changed: () => void;
  closed: () => boolean;
}

export class UnsavedWork {
  private recovered: JournalEntry | null = null;
  /** Nothing is journalled until the kept entry has been looked at, or it would be forgotten unread. */
  private looked = false;
  private holds = true;

  constructor(private readonly host: UnsavedWorkHost) {}

  shown(): Snapshot["recovered"] {
    return this.recovered ? { at: this.recovered.at, describing: describeChange(this.recovered.change) } : null;
  }

  private get clipId() {
    return this.host.document().clip.id;
  }

  /** Reads the entry kept for this clip: offered back if nothing was edited yet, forgotten if it has landed. */
  lookForKeptWork() {
    const document = this.host.document();
    void this.host.journal.read(document.clip.id).then((entry) => {
      if (this.host.closed()) return;
      this.looked = true;
      const untouched = !this.host.edited();
      const recovery = recoveryOf(entry, document);
      if (recovery.offer && untouched) {
        this.recovered = recovery.offer;
        this.host.offered();
      } else if (!recovery.offer && recovery.forget && untouched) {
        this.host.journal.forget(document.clip.id);
        this.holds = false;
      }
      this.host.changed();
    });
  }

  /** Writes what is unacknowledged now, or forgets the entry once nothing is. */
  keep() {
    if (!this.looked || !this.clipId || this.recovered) return;
    const unsaved = this.host.unsaved();
    if (!unsaved) {
      if (this.holds) this.host.journal.forget(this.clipId);
      this.holds = false;
      return;
    }
    this.host.journal.write({ clipId: this.clipId, ...unsaved, at: Date.now() });
    this.holds = true;
  }

  /** "Take them back". */
  restore() {
    const entry = this.recovered;
    if (!entry) return;
    this.recovered = null;
    this.host.restore(entry);
  }

  /** "Discard". */
  discard() {
    if (!this.recovered) return;
    this.recovered = null;
    this.host.journal.forget(this.clipId);
    this.host.discarded();
    this.host.changed();
  }
}
