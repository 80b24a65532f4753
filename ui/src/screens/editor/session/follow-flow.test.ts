import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeBridge, installFakeBridge } from "@/test/fake-bridge";
import { testPlatform } from "../frame/test-editor";
import { followSection, makeDocument } from "../model/document-fixture";
import type { ClipDocument } from "../model/document";
import { NO_BOX_INSIDE_STRETCH, type SubjectDraft } from "../model/follow-rules";
import { EditorStore } from "./EditorStore";
import { openJournal } from "./journal";

const PROJECT = "4f1d2c3b-0000-4000-8000-000000000001";
const area = { x: 0.2, y: 0.3, width: 0.1, height: 0.2 };
const drawn = (id: string, ...times: number[]): SubjectDraft => ({
  id,
  label: ` ${id} `,
  kind: "ball",
  anchors: times.map((sourceMs) => ({ sourceMs, area, corrected: false })),
});

/** A tracking the test answers when it likes. */
function trackingCall() {
  let answer!: (value: unknown) => void;
  let refuse!: (failure: unknown) => void;
  const asked = new Promise((resolve, reject) => {
    answer = resolve;
    refuse = reject;
  });
  return { asked, answer, refuse };
}

let bridge: FakeBridge;
let call: ReturnType<typeof trackingCall>;
const stores: EditorStore[] = [];

function open(document: ClipDocument = makeDocument()) {
  const store = new EditorStore({ document, platform: testPlatform(), journal: openJournal() });
  stores.push(store);
  return store;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  call = trackingCall();
  bridge = installFakeBridge({
    track_subject: () => call.asked,
    cancel_tracking: () => null,
    subject_track: ({ key }) => (key === "missing" ? Promise.reject("That tracking is no longer on this machine.") : { key }),
  });
});
afterEach(() => {
  for (const store of stores.splice(0)) store.dispose();
  vi.unstubAllGlobals();
});

describe("pinning a moment", () => {
  it("pins the start of the frame and starts from what is followed, boxes kept and keys left out", () => {
    const store = open(makeDocument({ follow: followSection() }));
    store.pinSubject(1010, "t1");
    expect(store.snapshot().subjectFollow).toMatchObject({
      mode: "choosing",
      pinMs: 1000,
      selected: "t1",
      draft: [{ id: "t1", label: "", kind: "person", anchors: [{ sourceMs: 12_000 }] }],
    });
    expect(store.snapshot().subjectFollow.draft[0]).not.toHaveProperty("track");
    store.movePin(2040);
    expect(store.snapshot().subjectFollow.pinMs).toBe(2033);
    store.stopChoosing();
    store.movePin(5000);
    expect(store.snapshot().subjectFollow).toMatchObject({ mode: "idle", pinMs: 2033 });
  });

  it("widens the stretch over what is followed when it may reach outside the clip", () => {
    const store = open(makeDocument({ follow: followSection({ range: { start: 2000, end: 4000 } }) }));
    store.reachAround(1000.4, 1000, true);
    expect(store.stretchFor(10_000)).toEqual({ start: 2000, end: 11_000 });
    store.reachAround(-5, 99_999_999, false);
    expect(store.snapshot().subjectFollow).toMatchObject({ beforeMs: 0, afterMs: 14_400_000, fit: false });
    expect(store.stretchFor(12_000)).toEqual({ start: 10_000, end: 40_000 });
  });
});

describe("tracking", () => {
  it("asks for the boxes inside the stretch and writes what comes back as one follow edit", async () => {
    const store = open();
    store.pinSubject(15_000);
    store.chooseSubjects([drawn("t1", 14_000, 90_000), drawn("t2", 16_000)], "t1");
    const tracking = store.trackSubject();
    expect(store.snapshot().subjectFollow).toMatchObject({ mode: "tracking", progress: 0 });
    expect(bridge.callsOf("track_subject")[0]).toEqual({
      id: PROJECT,
      rank: 1,
      ask: {
        range: { start_ms: 10_000, end_ms: 20_000 },
        targets: [
          { kind: "ball", anchors: [{ source_ms: 14_000, ...area, corrected: false }] },
          { kind: "ball", anchors: [{ source_ms: 16_000, ...area, corrected: false }] },
        ],
      },
    });
    await settle();
    bridge.emit("follow:progress", { project: PROJECT, rank: 1, fraction: 0.4 });
    bridge.emit("follow:progress", { project: PROJECT, rank: 2, fraction: 0.9 });
    expect(store.snapshot().subjectFollow.progress).toBe(0.4);

    call.answer({ tracks: ["key-1"] });
    await tracking;
    const { subjectFollow, view, undoing } = store.snapshot();
    expect(subjectFollow).toMatchObject({ mode: "idle", draft: [], selected: null, progress: null, failure: null });
    expect(undoing).toBe("following a subject");
    expect(view.follow).toMatchObject({
      range: { start: 10_000, end: 20_000 },
      style: "tight",
      automatic: "active_speaker",
      targets: [
        { id: "t1", label: "t1", track: "key-1", anchors: [{ sourceMs: 14_000 }] },
        { id: "t2", label: "t2", track: "" },
      ],
    });
  });

  it("refuses boxes that all lie outside the stretch without asking", async () => {
    const store = open();
    store.pinSubject(15_000);
    store.chooseSubjects([drawn("t1", 5000)], "t1");
    await store.trackSubject();
    expect(store.snapshot().subjectFollow).toMatchObject({ mode: "choosing", failure: NO_BOX_INSIDE_STRETCH });
    expect(bridge.callsOf("track_subject")).toEqual([]);
  });

  it.each([
    ["a failure is shown for another try", false, "The recording could not be opened.", "The recording could not be opened."],
    ["a stop shows nothing", true, "stopped", null],
  ])("%s", async (_case, stop, refusal, failure) => {
    const store = open(makeDocument({ follow: followSection() }));
    store.pinSubject(15_000);
    const tracking = store.trackSubject();
    store.pinSubject(18_000);
    expect(store.snapshot().subjectFollow.pinMs).toBe(15_000);
    if (stop) store.cancelTracking();
    call.refuse(refusal);
    await tracking;
    expect(store.snapshot().subjectFollow).toMatchObject({ mode: "choosing", progress: null, failure });
    expect(bridge.callsOf("cancel_tracking")).toHaveLength(stop ? 1 : 0);
    expect(store.snapshot().history).toEqual([]);
  });

  it("goes back to choosing when stopped even if the answer comes", async () => {
    const store = open(makeDocument({ follow: followSection() }));
    store.pinSubject(15_000);
    const tracking = store.trackSubject();
    store.cancelTracking();
    call.answer({ tracks: ["late"] });
    await tracking;
    expect(store.snapshot().subjectFollow.mode).toBe("choosing");
    expect(store.snapshot().view.follow?.targets[0].track).toBe("track-1");
  });

  it("drops an answer that arrives after the clip closed", async () => {
    const store = open();
    store.pinSubject(15_000);
    store.chooseSubjects([drawn("t1", 15_000)], "t1");
    const tracking = store.trackSubject();
    store.dispose();
    call.answer({ tracks: ["late"] });
    await tracking;
    expect(store.snapshot().subjectFollow.mode).toBe("tracking");
    expect(store.view().follow).toBeNull();
  });
});

describe("stored trackings", () => {
  it("are asked once per key, and a failed one is asked again", async () => {
    const store = open();
    const first = store.trackOf("key-1");
    expect(store.trackOf("key-1")).toBe(first);
    await expect(first).resolves.toEqual({ key: "key-1" });
    await expect(store.trackOf("missing")).rejects.toBe("That tracking is no longer on this machine.");
    await store.trackOf("missing").catch(() => undefined);
    expect(bridge.callsOf("subject_track").map((args) => args?.key)).toEqual(["key-1", "missing", "missing"]);
  });
});
