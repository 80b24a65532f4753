// The unfinished new project form, kept in the web view's local storage so
// that it survives leaving the screen and restarting the program.
import type { RunOptions } from "@/lib/run-options";
import type { JsonObject } from "@/lib/bridge/types";

const KEY_PREFIX = "quesk.project-draft.v1.";

export interface ProjectDraft {
  from: string;
  url: string;
  borrowed: JsonObject | null;
  source_paths: string[];
  name: string;
  options: RunOptions;
}

export interface StoredDraft {
  saved_at: number;
  /** As stored: its members are checked one by one where they are used. */
  draft: JsonObject;
}

const keyOf = (owner: string) => `${KEY_PREFIX}${owner}`;

const isObject = (value: unknown): value is JsonObject => typeof value === "object" && value !== null && !Array.isArray(value);

/** The stored draft of `owner`; anything unreadable counts as none. */
export function readDraft(owner: string): StoredDraft | null {
  try {
    const text = localStorage.getItem(keyOf(owner));
    if (text === null) return null;
    const stored: unknown = JSON.parse(text);
    if (!isObject(stored) || typeof stored.saved_at !== "number" || !Number.isFinite(stored.saved_at)) return null;
    return isObject(stored.draft) ? { saved_at: stored.saved_at, draft: stored.draft } : null;
  } catch {
    return null;
  }
}

export const draftText = (draft: ProjectDraft) => JSON.stringify(draft);

/**
 * Writes the draft as it changes. Nothing is written until it first differs
 * from what the screen opened with; back at the empty draft the key goes.
 */
export class ProjectDraftStore {
  private changed = false;
  private forgotten = false;

  constructor(
    private readonly owner: string,
    private readonly openedText: string,
    private readonly emptyText: string,
  ) {}

  keep(text: string, now = Date.now()) {
    if (this.forgotten) return;
    if (!this.changed && text === this.openedText) return;
    this.changed = true;
    try {
      if (text === this.emptyText) localStorage.removeItem(keyOf(this.owner));
      else localStorage.setItem(keyOf(this.owner), `{"saved_at":${now},"draft":${text}}`);
    } catch {
      // A full or refused storage only costs the draft.
    }
  }

  /** Removes the stored draft and writes nothing more. */
  forget() {
    this.forgotten = true;
    try {
      localStorage.removeItem(keyOf(this.owner));
    } catch {
      // Nothing to keep then.
    }
  }
}
