import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipDocument } from "../model/document";
import { type JournalEntry, openJournal, recoveryOf } from "./journal";

const entry = (members: Partial<JournalEntry> = {}): JournalEntry => ({
  clipId: "p-1",
  change: { title: "Kept" },
  baseRevision: 3,
  at: 2000,
  ...members,
});

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});
afterEach(() => {
  vi.unstubAllGlobals();
});

/** Writes are not awaited; a read queued after them sees them in order. */
const settled = () => new Promise((resolve) => setTimeout(resolve, 20));

describe("the journal", () => {
  it("keeps the last write of a clip, leaves other clips alone and forgets on asking", async () => {
    const journal = openJournal();
    journal.write(entry({ at: 1 }));
    journal.write(entry({ at: 2 }));
    journal.write(entry({ clipId: "p-2", at: 9 }));
    await settled();
    expect(await journal.read("p-1")).toEqual(entry({ at: 2 }));
    journal.forget("p-1");
    await settled();
    expect(await journal.read("p-1")).toBeNull();
    expect(await journal.read("p-2")).toEqual(entry({ clipId: "p-2", at: 9 }));
  });

  it("stores a copy, not the live object", async () => {
    const journal = openJournal();
    const written = entry();
    journal.write(written);
    written.change.title = "changed later";
    await settled();
    expect(await journal.read("p-1")).toEqual(entry());
  });

  it("is kept across openings of the page's database", async () => {
    openJournal().write(entry());
    await settled();
    expect(await openJournal().read("p-1")).toEqual(entry());
  });

  it.each([
    ["no IndexedDB", () => vi.stubGlobal("indexedDB", undefined)],
    ["no structured cloning", () => vi.stubGlobal("structuredClone", undefined)],
    [
      "an opening that fails",
      () =>
        vi.stubGlobal("indexedDB", {
          open: () => {
            throw new Error("The database is locked.");
          },
        }),
    ],
    [
      "an opening refused by the browser",
      () =>
        vi.stubGlobal("indexedDB", {
          open: () => {
            const request = { error: new DOMException("denied"), onerror: null as null | (() => void) };
            setTimeout(() => request.onerror?.(), 0);
            return request;
          },
        }),
    ],
  ])("keeps nothing and fails nothing with %s", async (_label, without) => {
    without();
    const journal = openJournal();
    expect(() => journal.write(entry())).not.toThrow();
    expect(() => journal.forget("p-1")).not.toThrow();
    await settled();
    expect(await journal.read("p-1")).toBeNull();
  });
});

describe("recoveryOf", () => {
  const document = (editedAtMs: number | null, revision = 5) => ({ clip: { id: "p-1" }, editedAtMs, revision }) as ClipDocument;
  const pending = { title: "Later" };

  it.each<[string, JournalEntry | null, ClipDocument, ReturnType<typeof recoveryOf>]>([
    ["nothing kept", null, document(1000), { offer: null, forget: false }],
    ["another clip's entry", entry({ clipId: "p-2" }), document(1000), { offer: null, forget: false }],
    ["an entry newer than the document", entry(), document(1000), { offer: entry() }],
    ["an entry as old as the document", entry({ at: 1000 }), document(1000), { offer: null, forget: false }],
    ["an entry older than the document", entry({ at: 900 }), document(1000), { offer: null, forget: false }],
    ["any entry against a document never edited", entry({ at: 1 }), document(null), { offer: entry({ at: 1 }) }],
    [
      "a sent change that landed, with nothing more",
      entry({ sentAtMs: 1500, pending: null }),
      document(1500),
      { offer: null, forget: true },
    ],
    [
      "a sent change that landed, with edits never sent",
      entry({ sentAtMs: 1500, pending }),
      document(1500, 6),
      { offer: entry({ change: pending, baseRevision: 6, sentAtMs: null, pending: null }) },
    ],
    [
      "a sent change that never landed",
      entry({ sentAtMs: 1500, pending }),
      document(1000),
      { offer: entry({ sentAtMs: 1500, pending }) },
    ],
  ])("offers %s as it should", (_label, kept, read, recovery) => {
    expect(recoveryOf(kept, read)).toEqual(recovery);
  });
});
