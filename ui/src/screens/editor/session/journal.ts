// Unsaved work kept in the page's own IndexedDB, one entry per clip, so that
// edits made just before a reload, a crash or a closed window come back.
import type { WireChange } from "../model/change";
import type { ClipDocument } from "../model/document";

const DATABASE = "quesk.editor";
const STORE = "unsaved";

export interface JournalEntry {
  clipId: string;
  /** The change the engine has not acknowledged: the one in flight merged with the pending one. */
  change: WireChange;
  baseRevision: number;
  at: number;
  /** The `edited_at_ms` of the change in flight when the entry was written, or null. */
  sentAtMs?: number | null;
  /** The part not yet sent. */
  pending?: WireChange | null;
}

export interface Journal {
  write(entry: JournalEntry): void;
  read(clipId: string): Promise<JournalEntry | null>;
  forget(clipId: string): void;
}

const STAND_BY: Journal = {
  write: () => undefined,
  read: async () => null,
  forget: () => undefined,
};

function opened(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(DATABASE, 1);
    } catch (failure) {
      reject(failure instanceof Error ? failure : new Error("no journal"));
      return;
    }
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE, { keyPath: "clipId" });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("no journal"));
    request.onblocked = () => reject(new Error("no journal"));
  });
}

/** The journal of this page; one that keeps nothing where the page has no IndexedDB or structured cloning. */
export function openJournal(): Journal {
  const factory = globalThis.indexedDB;
  if (!factory || typeof structuredClone !== "function") return STAND_BY;
  let database: Promise<IDBDatabase> | null = null;
  // Opened on first use; the same opening, or its failure, serves every later use.
  const ready = () => (database ??= opened(factory));

  const change = (act: (store: IDBObjectStore) => void) => {
    ready()
      .then((db) => act(db.transaction(STORE, "readwrite").objectStore(STORE)))
      .catch(() => undefined);
  };

  return {
    write: (entry) => {
      // Copied now: the store's values move on before the database is ready.
      const copy = structuredClone(entry);
      change((store) => store.put(copy));
    },
    forget: (clipId) => change((store) => store.delete(clipId)),
    read: (clipId) =>
      ready()
        .then(
          (db) =>
            new Promise<JournalEntry | null>((resolve) => {
              const request = db.transaction(STORE, "readonly").objectStore(STORE).get(clipId);
              request.onsuccess = () => resolve((request.result as JournalEntry | undefined) ?? null);
              request.onerror = () => resolve(null);
            }),
        )
        .catch(() => null),
  };
}

export type Recovery = { offer: JournalEntry } | { offer: null; forget: boolean };

/**
 * What of a kept entry to offer against the document just read. A change that
 * reached the engine before the page went away shows as the document's
 * `editedAtMs`: then only the part never sent is offered, against the document
 * it was made on top of.
 */
export function recoveryOf(entry: JournalEntry | null, document: ClipDocument): Recovery {
  if (!entry || entry.clipId !== document.clip.id) return { offer: null, forget: false };
  if (entry.sentAtMs != null && entry.sentAtMs === document.editedAtMs) {
    return entry.pending
      ? { offer: { ...entry, change: entry.pending, baseRevision: document.revision, sentAtMs: null, pending: null } }
      : { offer: null, forget: true };
  }
  return entry.at > (document.editedAtMs ?? 0) ? { offer: entry } : { offer: null, forget: false };
}
