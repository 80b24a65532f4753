// The edits that can be undone and redone. Quick edits of one continuous gesture share one entry.
import type { ChangeEntry, WireChange } from "../model/change";
import { type EditorView } from "../model/editor-view";
import { COALESCE_MS, type Snapshot } from "./store-types";

interface HistoryEntry extends ChangeEntry {
  coalesce?: string;
  atMs: number;
  /** The view before the first edit of a coalesced run. */
  from?: EditorView;
}

export class History {
  private past: HistoryEntry[] = [];
  private future: HistoryEntry[] = [];

  get undoable(): boolean {
    return this.past.length > 0;
  }

  /** Puts an edit on top; one with the key of the entry on top, made soon after it, joins that entry. */
  record(entry: ChangeEntry, coalesce: string | undefined, from: EditorView, now: number) {
    const top = this.past.at(-1);
    if (coalesce !== undefined && this.joins(top, coalesce, now)) {
      this.past[this.past.length - 1] = { ...top!, forward: entry.forward, atMs: now };
    } else {
      this.past.push({ ...entry, coalesce, atMs: now, ...(coalesce !== undefined ? { from } : {}) });
    }
    this.future = [];
  }

  private joins(top: HistoryEntry | undefined, coalesce: string, now: number): boolean {
    return top?.coalesce === coalesce && now - top.atMs < COALESCE_MS && this.future.length === 0;
  }

  /** The view a continuous edit with this key computes from, while a new edit would still join its entry. */
  coalescingFrom(coalesce: string, now: number): EditorView | null {
    const top = this.past.at(-1);
    return this.joins(top, coalesce, now) ? (top!.from ?? null) : null;
  }

  /** The change that undoes the last edit: none when nothing is left to undo. */
  undo(): WireChange[] {
    return this.past.length > 0 ? [this.back()] : [];
  }

  /** The change that redoes the last undone edit: none when nothing was undone. */
  redo(): WireChange[] {
    return this.future.length > 0 ? [this.forth()] : [];
  }

  /** The changes, in order, that leave `position` entries to undo. */
  stepTo(position: number): WireChange[] {
    const wanted = Math.max(0, Math.min(this.past.length + this.future.length, position));
    const changes: WireChange[] = [];
    while (this.past.length > wanted) changes.push(this.back());
    while (this.past.length < wanted) changes.push(this.forth());
    return changes;
  }

  private back(): WireChange {
    const entry = this.past.pop()!;
    this.future.push(entry);
    return entry.backward;
  }

  private forth(): WireChange {
    const entry = this.future.pop()!;
    this.past.push(entry);
    return entry.forward;
  }

  clear() {
    this.past = [];
    this.future = [];
  }

  shown(): Pick<Snapshot, "canUndo" | "canRedo" | "undoing" | "redoing" | "history" | "undone"> {
    return {
      canUndo: this.past.length > 0,
      canRedo: this.future.length > 0,
      undoing: this.past.at(-1)?.describing ?? null,
      redoing: this.future.at(-1)?.describing ?? null,
      history: this.past.map((entry) => entry.describing),
      undone: this.future.map((entry) => entry.describing).reverse(),
    };
  }
}
