import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NoAnswer, NOT_ANSWERING } from "@/lib/bridge/ipc";
import { EditConflict, type RunningOutput, type SentChange } from "../host/platform";
import type { EditCommand, WireChange } from "../model/change";
import { makeDocument, marker, soundLayer } from "../model/document-fixture";
import type { ClipDocument } from "../model/document";
import { viewOf } from "../model/view";
import { EditorStore } from "./EditorStore";
import {
  CHANGED_ELSEWHERE,
  GIVE_UP_MS,
  KEPT_OFFLINE,
  LANDING_POLL_MS,
  LATEST_UNREADABLE,
  NOT_PICKED_UP,
  SAVE_BEFORE_EXPORT,
  SEND_AFTER_MS,
  type StorePlatform,
} from "./store-types";
import { type JournalEntry, openJournal } from "./journal";

const START = 1_800_000_000_000;
const CLIP_MS = 30_000;

const rename = (title: string): EditCommand => ({ kind: "wording", title, description: null, hashtags: ["one", "two"] });
const place = (placement: number): EditCommand => ({ kind: "captionPlacement", placement });
const markAt = (...times: number[]): EditCommand => ({
  kind: "markers",
  markers: times.map((atMs, index) => marker(index, { atMs })),
  describing: "adding a marker",
});

/**
 * The engine as the store sees it: it applies a sent change to its document
 * through the editor's own view of it, stamps the change's time and moves the
 * revision on. `hold` keeps an applied change from showing in reads; `drop`
 * answers a change without applying it, as if another writer overtook it.
 */
function scriptedEngine(start: ClipDocument = makeDocument()) {
  let document = start;
  let shown = start;
  const engine = {
    sent: [] as SentChange[],
    hold: false,
    drop: false,
    refuse: null as unknown,
    readFailure: null as unknown,
    progress: null as ((fraction: number) => void) | null,
    get document() {
      return document;
    },
    /** Someone else changes the clip. */
    changeElsewhere(change: WireChange) {
      document = { ...viewOf(document, change), editedAtMs: Date.now(), revision: document.revision + 1 };
      shown = document;
    },
    show() {
      shown = document;
    },
    platform: {
      apply: vi.fn(async (change: SentChange) => {
        engine.sent.push(change);
        if (engine.refuse) throw engine.refuse;
        if (change.base_revision !== document.revision) {
          throw new EditConflict(`edit conflict: the clip is at revision ${document.revision}`);
        }
        if (engine.drop) return { durationMs: CLIP_MS, removedMs: 0, captionPhrases: 2, needsRender: false };
        const { edited_at_ms, base_revision: _base, ...wire } = change;
        document = { ...viewOf(document, wire), editedAtMs: edited_at_ms, revision: document.revision + 1 };
        if (!engine.hold) shown = document;
        return { durationMs: CLIP_MS, removedMs: 0, captionPhrases: 2, needsRender: false };
      }),
      reload: vi.fn(async () => {
        if (engine.readFailure) throw engine.readFailure;
        return shown;
      }),
      render: vi.fn(async () => undefined),
      renderPreview: vi.fn(async () => "/asset/%2Fpreview.mp4"),
      followRender: vi.fn((listener: (fraction: number) => void) => {
        engine.progress = listener;
        return () => (engine.progress = null);
      }),
      exportSelection: vi.fn(async () => ({ path: "/exports/1.mp4", note: "Exported 1.mp4 to /exports." })),
      runningOutput: vi.fn(async (): Promise<RunningOutput | null> => null),
      following: { subjectsAt: vi.fn(), track: vi.fn(), trackOf: vi.fn() },
    } satisfies StorePlatform,
  };
  return engine;
}

type Engine = ReturnType<typeof scriptedEngine>;

/** Lets the journal's database work; it runs on the real event loop. */
async function storageSettles() {
  for (let turn = 0; turn < 30; turn++) await new Promise((resolve) => setImmediate(resolve));
}

async function opened(engine: Engine = scriptedEngine(), defaultKeys?: (command: string) => string[]) {
  const store = new EditorStore({ document: engine.document, platform: engine.platform, journal: openJournal(), defaultKeys });
  await storageSettles();
  return store;
}

/** Moves the clock and lets every answer that became due arrive. */
const pass = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"], now: START });
  window.localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("history", () => {
  it("folds slider steps within the window into one entry that undoes to the value before the first", async () => {
    const store = await opened();
    store.run(place(0.6), "placement");
    await pass(400);
    expect(store.coalescingFrom("placement")?.captions.placement).toBeNull();
    store.run(place(0.5), "placement");
    await pass(400);
    store.run(place(0.4), "placement");
    expect(store.snapshot().history).toEqual(["moving the captions"]);
    expect(store.view().captions.placement).toBe(0.4);
    await pass(1200);
    expect(store.coalescingFrom("placement")).toBeNull();
    store.run(place(0.3), "placement");
    expect(store.snapshot().history).toEqual(["moving the captions", "moving the captions"]);
    store.undo();
    store.undo();
    expect(store.view().captions.placement).toBe(0.72);
  });

  it("never joins an entry while something can be redone, and an edit empties the redo stack", async () => {
    const store = await opened();
    store.run(place(0.6), "placement");
    store.run(rename("Second"));
    store.undo();
    expect(store.snapshot()).toMatchObject({ canRedo: true, redoing: "renaming", undoing: "moving the captions" });
    store.run(place(0.5), "placement");
    expect(store.snapshot()).toMatchObject({ history: ["moving the captions", "moving the captions"], canRedo: false });
  });

  it("steps through the history and shows every step at once", async () => {
    const store = await opened();
    store.run(rename("One"));
    store.run(rename("Two"));
    store.run(rename("Three"));
    store.stepTo(1);
    expect(store.view().clip.title).toBe("One");
    expect(store.snapshot().undone).toEqual(["renaming", "renaming"]);
    store.stepTo(9);
    expect(store.view().clip.title).toBe("Three");
  });

  it("ignores an edit that changes nothing", async () => {
    const store = await opened();
    store.run(rename("A title"));
    expect(store.snapshot()).toMatchObject({ save: "saved", canUndo: false });
  });
});

describe("sending and landing", () => {
  it("sends the merged edits 1,200 ms after the last one and is saved once the engine shows it", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.run(rename("One"));
    await pass(800);
    store.run(place(0.5));
    await pass(1199);
    expect(engine.sent).toEqual([]);
    expect(store.snapshot().save).toBe("unsaved");
    await pass(1);
    expect(engine.sent).toEqual([
      {
        title: "One",
        description: null,
        hashtags: ["one", "two"],
        caption_placement: 0.5,
        edited_at_ms: START + 2000,
        base_revision: 3,
      },
    ]);
    expect(store.snapshot()).toMatchObject({ save: "saved", failure: null });
    expect(store.snapshot().document.revision).toBe(4);
  });

  it("waits for the change's own time stamp before calling it saved", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(rename("One"));
    await pass(1200 + 1500 * 3);
    expect(store.snapshot().save).toBe("saving");
    engine.show();
    await pass(1500);
    expect(store.snapshot().save).toBe("saved");
  });

  it("keeps edits made while saving and sends them 1,200 ms after the change in flight lands", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(rename("One"));
    await pass(1200);
    store.run(place(0.5));
    expect(store.snapshot().save).toBe("saving");
    engine.hold = false;
    engine.show();
    await pass(1500);
    expect(store.snapshot().save).toBe("unsaved");
    expect(engine.sent).toHaveLength(1);
    await pass(1200);
    expect(engine.sent[1]).toMatchObject({ caption_placement: 0.5, base_revision: 4 });
    expect(store.snapshot().save).toBe("saved");
  });

  it("sends unsent edits against the revision they were made on when the clip moved under them", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.run(rename("Mine"));
    engine.changeElsewhere({ caption_placement: 0.3 });
    await store.refresh();
    await pass(1200);
    expect(engine.sent[0].base_revision).toBe(3);
    // The banner shows the engine's own refusal.
    expect(store.snapshot()).toMatchObject({ save: "conflict", failure: "edit conflict: the clip is at revision 4" });
  });

  it("gives up after 90,000 ms without the change showing, and keeps it", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(rename("One"));
    await pass(1200 + GIVE_UP_MS - 1500);
    expect(store.snapshot().save).toBe("saving");
    await pass(1500 + 1500);
    expect(store.snapshot()).toMatchObject({ save: "failed", failure: NOT_PICKED_UP });
    expect(store.view().clip.title).toBe("One");
  });

  it.each([
    ["a refusal", "That project is still running.", "failed", "That project is still running."],
    ["no answer at all", new NoAnswer(NOT_ANSWERING), "offline", KEPT_OFFLINE],
  ])("keeps the change after %s and sends it again when the connection is back", async (_label, refusal, state, text) => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.refuse = refusal;
    store.run(rename("One"));
    await pass(1200);
    expect(store.snapshot()).toMatchObject({ save: state, failure: text });
    expect(store.view().clip.title).toBe("One");
    engine.refuse = null;
    window.dispatchEvent(new Event("online"));
    await pass(0);
    expect(engine.sent).toHaveLength(2);
    expect(engine.sent[1]).toMatchObject({ title: "One", base_revision: 3 });
    expect(store.snapshot().save).toBe("saved");
  });

  it("sends a kept change with the next edit after a failure", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.refuse = "The disk is full.";
    store.run(rename("One"));
    await pass(1200);
    engine.refuse = null;
    store.run(place(0.5));
    expect(store.snapshot().save).toBe("unsaved");
    await pass(1200);
    expect(engine.sent[1]).toMatchObject({ title: "One", caption_placement: 0.5 });
    expect(store.snapshot().save).toBe("saved");
  });

  it.each([
    ["an edit conflict as a conflict", "edit conflict: stale at revision 4", "conflict", "edit conflict: stale at revision 4"],
    ["any other failure as a failed send", "The spec could not be written.", "failed", "The spec could not be written."],
  ])("reads a render failure the document reports while landing: %s", async (_label, text, state, shown) => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    engine.platform.reload.mockResolvedValueOnce({ ...engine.document, render: { ...engine.document.render, failure: text } });
    store.run(rename("One"));
    await pass(1200);
    expect(store.snapshot()).toMatchObject({ save: state, failure: shown });
    expect(store.view().clip.title).toBe("One");
  });
});

describe("conflicts", () => {
  async function inConflict(change: EditCommand = rename("Mine")) {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.drop = true;
    store.run(change);
    await pass(1300);
    // Another writer's change shows where ours should have.
    engine.changeElsewhere({ caption_placement: 0.3 });
    engine.drop = false;
    await pass(1500);
    return { engine, store };
  }

  it("calls a new revision without the change a conflict, sends nothing more and folds further edits in", async () => {
    const { engine, store } = await inConflict();
    expect(store.snapshot()).toMatchObject({ save: "conflict", failure: CHANGED_ELSEWHERE, conflictOnMarkers: false });
    store.run(place(0.5));
    await pass(5000);
    expect(engine.sent).toHaveLength(1);
    expect(store.snapshot().save).toBe("conflict");
    expect(store.view()).toMatchObject({ clip: { title: "Mine" }, captions: { placement: 0.5 } });
  });

  it("says markers are involved when the kept change holds them", async () => {
    const { store } = await inConflict(markAt(500));
    expect(store.snapshot().conflictOnMarkers).toBe(true);
  });

  it("reloads the latest clip and drops the edits made here", async () => {
    const { store } = await inConflict();
    await store.takeTheirs();
    expect(store.snapshot()).toMatchObject({ save: "saved", failure: null, canUndo: false, canRedo: false });
    expect(store.view()).toMatchObject({ clip: { title: "A title" }, captions: { placement: 0.3 } });
  });

  it("keeps its edits and sends them at once against the latest revision", async () => {
    const { engine, store } = await inConflict();
    await store.keepMine();
    await pass(0);
    expect(engine.sent[1]).toMatchObject({ title: "Mine", base_revision: engine.document.revision - 1 });
    expect(store.snapshot().save).toBe("saved");
    expect(store.view()).toMatchObject({ clip: { title: "Mine" }, captions: { placement: 0.3 } });
  });

  it.each([["takeTheirs"], ["keepMine"]] as const)("changes nothing when %s cannot read the clip", async (answer) => {
    const { engine, store } = await inConflict();
    engine.readFailure = "The project is gone.";
    await store[answer]();
    expect(store.snapshot()).toMatchObject({ save: "conflict", failure: LATEST_UNREADABLE });
    expect(store.view().clip.title).toBe("Mine");
  });
});

describe("landed", () => {
  it("answers at once when nothing waits, and once the change lands otherwise", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    await expect(store.landed()).resolves.toBe(true);
    store.run(rename("One"));
    const landing = store.landed();
    await pass(1200);
    await expect(landing).resolves.toBe(true);
  });

  it.each([
    ["the send fails", (engine: Engine) => (engine.refuse = "No.")],
    ["the clip changed elsewhere", (engine: Engine) => engine.changeElsewhere({})],
  ])("answers false when %s", async (_label, spoil) => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.run(rename("One"));
    spoil(engine);
    const landing = store.landed();
    await pass(1200);
    await expect(landing).resolves.toBe(false);
  });

  it("answers false once disposed, and drops a read answered after that", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    const heard = vi.fn();
    store.subscribe(heard);
    store.run(rename("One"));
    const landing = store.landed();
    let answer!: (document: ClipDocument) => void;
    engine.platform.reload.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const reading = store.refresh();
    store.dispose();
    await expect(landing).resolves.toBe(false);
    answer({ ...engine.document, revision: 9, clip: { ...engine.document.clip, title: "Late" } });
    await reading;
    await pass(5000);
    expect(engine.sent).toEqual([]);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(store.snapshot().document.revision).toBe(3);
  });
});

describe("render and exact preview", () => {
  it("renders once the change has landed, showing the render's progress", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.run(place(0.5));
    expect(store.snapshot().needsRender).toBe(true);
    let finish!: () => void;
    engine.platform.render.mockImplementationOnce(() => new Promise<undefined>((resolve) => (finish = () => resolve(undefined))));
    const rendering = store.render();
    await pass(0);
    expect(engine.sent).toHaveLength(1);
    expect(store.snapshot().busy).toBe("rendering");
    engine.progress?.(0.4);
    expect(store.snapshot().renderProgress).toBe(0.4);
    finish();
    await rendering;
    expect(store.snapshot()).toMatchObject({ busy: null, renderProgress: null, renderFailure: null });
  });

  it("renders once the edits made before it landed, without waiting for one made after", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(place(0.5));
    const rendering = store.render();
    await pass(0);
    store.run(rename("Later"));
    engine.show();
    await pass(LANDING_POLL_MS);
    expect(engine.platform.render).toHaveBeenCalledTimes(1);
    expect(engine.sent).toHaveLength(1);
    expect(store.snapshot().save).toBe("unsaved");
    await rendering;
  });

  it("sends an edit made while another was in flight as soon as that lands, when a render waits for it", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(place(0.5));
    await pass(SEND_AFTER_MS);
    store.run(rename("Second"));
    const rendering = store.render();
    engine.hold = false;
    engine.show();
    await pass(LANDING_POLL_MS);
    await pass(0);
    expect(engine.sent).toHaveLength(2);
    expect(engine.platform.render).toHaveBeenCalledTimes(1);
    expect(store.snapshot().save).toBe("saved");
    await rendering;
  });

  it("does not render a change that cannot land, and keeps a render's failure", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.refuse = "No.";
    store.run(place(0.5));
    await store.render();
    expect(engine.platform.render).not.toHaveBeenCalled();
    engine.refuse = null;
    engine.platform.render.mockRejectedValueOnce("The encoder stopped.");
    store.flush();
    await pass(0);
    await store.render();
    expect(store.snapshot()).toMatchObject({ busy: null, renderFailure: "The encoder stopped." });
  });

  it("makes an exact preview and forgets it when closed", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    await store.previewExactly();
    expect(store.snapshot()).toMatchObject({
      exactPreview: { url: "/asset/%2Fpreview.mp4", madeAt: START },
      exactPreviewShown: true,
    });
    store.closeExactPreview();
    expect(store.snapshot()).toMatchObject({ exactPreview: null, exactPreviewShown: false });
  });

  it("makes no exact preview of a clip that cannot have one", async () => {
    const engine = scriptedEngine(makeDocument({ capabilities: { ...makeDocument().capabilities, canPreview: false } }));
    const store = await opened(engine);
    await store.previewExactly();
    expect(engine.platform.renderPreview).not.toHaveBeenCalled();
  });
});

describe("export of a selection", () => {
  it.each([
    ["a range inside the clip", { start: 1200.4, end: 5000.6 }, { start: 1200, end: 5001 }],
    ["an end beyond the clip", { start: 1000, end: 90_000 }, { start: 1000, end: CLIP_MS }],
    ["start and end at 0", { start: 0, end: 0 }, { start: 0, end: 1 }],
    ["an empty range", { start: 500, end: 500 }, { start: 499, end: 500 }],
  ])("holds %s", async (_label, asked, held) => {
    const store = await opened();
    store.selectExportRange(asked);
    expect(store.snapshot().exportRange).toEqual(held);
  });

  it("keeps an open end at the clip's end when the clip grows", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.selectExportRange({ start: 1000, end: 99_000 });
    const longer = { source: { start: 10_000, end: 50_000 }, output: { start: 0, end: 40_000 } };
    store.received(makeDocument({ edit: { segments: [longer], removals: [] } }));
    expect(store.snapshot().exportRange).toEqual({ start: 1000, end: 40_000 });
  });

  it("refuses while changes are unsaved and exports nothing", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.run(rename("One"));
    await store.exportSelection();
    expect(store.snapshot().exportFailure).toBe(SAVE_BEFORE_EXPORT);
    expect(engine.platform.exportSelection).not.toHaveBeenCalled();
  });

  it("exports the whole clip with the chosen format, ignoring edits meanwhile", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.chooseExport("tiktok");
    let finish!: (done: { path: string; note: string }) => void;
    engine.platform.exportSelection.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)));
    const exporting = store.exportSelection();
    store.run(rename("During"));
    engine.progress?.(0.5);
    expect(store.snapshot()).toMatchObject({ busy: "exporting", exportProgress: 0.5, canUndo: false });
    finish({ path: "/exports/1.mp4", note: "Exported to /exports/1.mp4, but it could not be shown in its folder." });
    await exporting;
    expect(engine.platform.exportSelection).toHaveBeenCalledWith({ start: 0, end: CLIP_MS }, "tiktok");
    expect(store.snapshot()).toMatchObject({ busy: null, exportProgress: null, exportFailure: null });
    expect(store.snapshot().exported?.path).toBe("/exports/1.mp4");
    expect(window.localStorage.getItem("quesk.editor.export.choice")).toBe("tiktok");
  });

  it("keeps an export's failure", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.platform.exportSelection.mockRejectedValueOnce("The disk is full.");
    await store.exportSelection();
    expect(store.snapshot()).toMatchObject({ busy: null, exportFailure: "The disk is full." });
  });
});

describe("a render or an export running as the editor opens", () => {
  const exported = { path: "/exports/1.mp4", note: "Exported 1.mp4 to /exports." };
  const failing = () => Promise.reject("The disk is full.");
  it.each([
    ["a render that ends", "render", () => Promise.resolve(null), { renderFailure: null }, true],
    ["a render that fails", "render", failing, { renderFailure: "The disk is full." }, false],
    ["an export that ends", "export", () => Promise.resolve(exported), { exportFailure: null, exported }, false],
    ["an export that fails", "export", failing, { exportFailure: "The disk is full.", exported: null }, false],
  ] as const)("is shown until it ends: %s", async (_, kind, end, after, readAgain) => {
    const engine = scriptedEngine();
    let finish!: () => void;
    const ended = new Promise<void>((resolve) => (finish = resolve)).then(end);
    engine.platform.runningOutput.mockResolvedValueOnce({ kind, fraction: 0.25, ended });
    const store = await opened(engine);
    const [busy, progress] = kind === "render" ? (["rendering", "renderProgress"] as const) : (["exporting", "exportProgress"] as const);
    expect(store.snapshot()).toMatchObject({ busy, [progress]: 0.25 });
    engine.progress?.(0.5);
    expect(store.snapshot()[progress]).toBe(0.5);
    const reads = engine.platform.reload.mock.calls.length;
    finish();
    await ended.catch(() => undefined);
    await pass(0);
    expect(store.snapshot()).toMatchObject({ busy: null, ...after });
    // A render that ended is read again, for the file it wrote.
    expect(engine.platform.reload.mock.calls.length > reads).toBe(readAgain);
  });
});

describe("unsaved work", () => {
  const kept = (members: Partial<JournalEntry>): JournalEntry => ({
    clipId: makeDocument().clip.id,
    change: { title: "Kept" },
    baseRevision: 2,
    at: START - 1000,
    ...members,
  });

  async function openedWith(entry: JournalEntry, document = makeDocument()) {
    openJournal().write(entry);
    await storageSettles();
    const engine = scriptedEngine(document);
    return { engine, store: await opened(engine) };
  }

  it("journals what the engine has not acknowledged and forgets it once it lands", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    engine.hold = true;
    store.run(rename("One"));
    await storageSettles();
    const clipId = engine.document.clip.id;
    expect(await openJournal().read(clipId)).toMatchObject({ change: { title: "One" }, baseRevision: 3, sentAtMs: null });
    await pass(1200);
    await storageSettles();
    expect(await openJournal().read(clipId)).toMatchObject({ sentAtMs: START + 1200, pending: null });
    engine.show();
    await pass(1500);
    await storageSettles();
    expect(await openJournal().read(clipId)).toBeNull();
  });

  it("offers newer work back and sends it against the revision it was made on", async () => {
    const { engine, store } = await openedWith(kept({}), makeDocument({ revision: 2, editedAtMs: START - 5000 }));
    expect(store.snapshot()).toMatchObject({ save: "recovery", recovered: { at: START - 1000, describing: "the wording" } });
    store.restoreUnsavedWork();
    expect(store.snapshot()).toMatchObject({ save: "unsaved", recovered: null });
    expect(store.view().clip.title).toBe("Kept");
    await pass(1200);
    expect(engine.sent[0]).toMatchObject({ title: "Kept", base_revision: 2 });
    expect(store.snapshot().save).toBe("saved");
  });

  it("discards the offer and forgets it", async () => {
    const { engine, store } = await openedWith(kept({}), makeDocument({ editedAtMs: START - 5000 }));
    store.discardUnsavedWork();
    await storageSettles();
    expect(store.snapshot()).toMatchObject({ save: "saved", recovered: null });
    expect(await openJournal().read(engine.document.clip.id)).toBeNull();
  });

  it("does not offer work older than the document", async () => {
    const { store } = await openedWith(kept({ at: START - 9000 }), makeDocument({ editedAtMs: START - 5000 }));
    expect(store.snapshot()).toMatchObject({ save: "saved", recovered: null });
  });

  it("forgets a change that reached the engine before the page went away, without an offer", async () => {
    const document = makeDocument({ editedAtMs: START - 2000 });
    const { store } = await openedWith(kept({ sentAtMs: START - 2000, pending: null }), document);
    await storageSettles();
    expect(store.snapshot()).toMatchObject({ save: "saved", recovered: null });
    expect(await openJournal().read(document.clip.id)).toBeNull();
  });

  it("offers only the part never sent when the sent part reached the engine", async () => {
    const document = makeDocument({ editedAtMs: START - 2000, revision: 7 });
    const entry = kept({
      change: { title: "Kept", caption_style: "bold" },
      sentAtMs: START - 2000,
      pending: { caption_style: "neon" },
    });
    const { engine, store } = await openedWith(entry, document);
    expect(store.snapshot()).toMatchObject({ save: "recovery", recovered: { describing: "the caption template" } });
    store.restoreUnsavedWork();
    await pass(1200);
    expect(engine.sent[0]).toEqual({ caption_style: "neon", edited_at_ms: START + 1200, base_revision: 7 });
    expect(store.snapshot().save).toBe("saved");
  });
});

describe("settings", () => {
  it("returns from cutting to the mode chosen before, and never keeps cut", async () => {
    const store = await opened();
    store.setTrimMode("slip");
    store.setTrimMode("cut");
    store.setTrimMode("cut");
    expect(store.snapshot().trimMode).toBe("cut");
    store.stopCutting();
    expect(store.snapshot().trimMode).toBe("slip");
    expect(window.localStorage.getItem("quesk.editor.timeline.trimMode")).toBe("slip");
  });

  it("drops a shortcut override set back to the command's default keys", async () => {
    const store = await opened(scriptedEngine(), (command) => (command === "playback.pause" ? ["K"] : []));
    store.setShortcut("playback.pause", ["P"]);
    store.setShortcut("playback.play", ["L"]);
    expect(store.snapshot().shortcuts).toEqual({ "playback.pause": ["P"], "playback.play": ["L"] });
    store.setShortcut("playback.pause", ["K"]);
    expect(JSON.parse(window.localStorage.getItem("quesk.editor.shortcuts")!)).toEqual({ "playback.play": ["L"] });
    store.resetShortcuts();
    expect(store.snapshot().shortcuts).toEqual({});
  });

  it("holds the volume and keeps it", async () => {
    const store = await opened();
    store.setVolume(1.5);
    expect(store.snapshot().volume).toBe(1);
    expect(window.localStorage.getItem("quesk.editor.playback.volume")).toBe("1");
  });

  it.each([
    ["the recording's sound", "audio", [], "audio"],
    ["a voiceover that exists", "voiceover", [soundLayer(0, { kind: "voiceover" })], "voiceover"],
    ["effects without an effect layer", "sfx", [soundLayer(0, { kind: "music" })], null],
    ["music without music", "music", [], null],
  ] as const)("solos %s as it can", async (_label, track, layers, soloed) => {
    const base = makeDocument();
    const store = await opened(scriptedEngine(makeDocument({ audio: { ...base.audio, layers: [...layers] } })));
    store.setSoloed(track);
    expect(store.snapshot().soloed).toBe(soloed);
  });

  it("selects, adds to and takes from the selection, and ends cropping for another selection", async () => {
    const store = await opened();
    store.setCropping("overlay-0");
    expect(store.snapshot()).toMatchObject({ cropping: "overlay-0", selection: { kind: "overlay", id: "overlay-0" } });
    store.toggleSelected("overlay-1");
    expect(store.snapshot().selection).toEqual({ kind: "items", ids: ["overlay-0", "overlay-1"] });
    store.select({ kind: "overlay", id: "overlay-1" });
    expect(store.snapshot()).toMatchObject({ cropping: null, selection: { kind: "overlay", id: "overlay-1" } });
    store.toggleSelected("overlay-1");
    expect(store.snapshot().selection).toEqual({ kind: "none" });
  });

  it("keeps a clip's locked tracks under its own key", async () => {
    const engine = scriptedEngine();
    const store = await opened(engine);
    store.toggleLock("music");
    store.toggleLock("video");
    store.toggleLock("music");
    expect(store.snapshot().locked).toEqual(["video"]);
    expect(window.localStorage.getItem(`quesk.editor.locks.${engine.document.clip.id}`)).toBe('["video"]');
  });
});
