import { describe, expect, it } from "vitest";
import { makeDocument, sequenceEntry } from "./document-fixture";
import { timelinePieces } from "./timeline";
import {
  addSubject,
  boxFromGesture,
  dialogSubjectName,
  followedStretchText,
  followFromTracking,
  frameStartMs,
  hardTargetIds,
  hardTargetsWarning,
  nextSubjectId,
  outsideStretchWarning,
  panelSubjectName,
  putBox,
  reviewOnClip,
  reachMs,
  reviewFlagTitle,
  stretchFor,
  stretchLengthText,
  type SubjectDraft,
  subjectsToTrack,
  TOO_MANY_BOXES,
  trackedBoxAt,
} from "./follow-rules";

const box = { x: 0.4, y: 0.4, width: 0.1, height: 0.2 };
const subject = (id: string, over: Partial<SubjectDraft> = {}): SubjectDraft => ({
  id,
  label: "",
  kind: "person",
  anchors: [],
  ...over,
});
const anchor = (sourceMs: number) => ({ sourceMs, area: box, corrected: false });

describe("subject names", () => {
  const subjects = [
    subject("t1"),
    subject("t2"),
    subject("t3", { kind: "ball" }),
    subject("t4", { kind: "dog", label: "  Rex " }),
  ];
  it.each([
    [0, "Person 1", "Person 1"],
    [1, "Person 2", "Person 2"],
    [2, "Ball", "Ball 3"],
    [3, "Rex", "Rex"],
  ])("subject %d reads %s in the panel and %s in the dialog", (index, panel, dialog) => {
    expect(panelSubjectName(subjects, index)).toBe(panel);
    expect(dialogSubjectName(subjects[index], index)).toBe(dialog);
  });

  it("an unknown kind is something else", () =>
    expect(panelSubjectName([subject("t1", { kind: "kite" })], 0)).toBe("Something else"));
});

describe("hardTargetIds", () => {
  const follow = (review: { target: string; range: { start: number; end: number } }[]) => ({
    targets: [{ id: "t1" }, { id: "t2" }],
    range: { start: 1000, end: 11_000 },
    review: review.map((entry) => ({ ...entry, reason: "lost" })),
  });
  it.each([
    ["exactly half is hard", [{ target: "t1", range: { start: 1000, end: 6000 } }], ["t1"]],
    [
      "overlaps count once",
      [
        { target: "t1", range: { start: 1000, end: 4000 } },
        { target: "t1", range: { start: 2000, end: 5999 } },
      ],
      [],
    ],
    ["only the part inside the stretch counts", [{ target: "t2", range: { start: 0, end: 5500 } }], []],
    ["another target's entries do not count", [{ target: "t2", range: { start: 1000, end: 11_000 } }], ["t2"]],
  ])("%s", (_label, review, hard) => expect(hardTargetIds(follow(review))).toEqual(hard));

  it("an empty stretch has none", () =>
    expect(hardTargetIds({ ...follow([{ target: "t1", range: { start: 0, end: 9e9 } }]), range: { start: 5, end: 5 } })).toEqual(
      [],
    ));
});

describe("trackedBoxAt", () => {
  const other = { x: 0.6, y: 0.4, width: 0.1, height: 0.2 };
  const tracking = (samples: { at_ms: number; rect: typeof box | null; state: string }[], cuts: number[] = []) => ({
    samples,
    rate: 25,
    cuts,
  });
  const sparse = tracking([
    { at_ms: 1000, rect: box, state: "tracked" },
    { at_ms: 1600, rect: other, state: "tracked" },
  ]);
  it.each([
    ["before the first sample", sparse, 999, null],
    ["exactly at a sample", sparse, 1000, { area: box, sure: true }],
    ["one frame after, with the next 600 ms away", sparse, 1040, { area: box, sure: true }],
    ["beyond one frame, with the next 600 ms away", sparse, 1041, null],
    ["after the last sample, within a frame", sparse, 1630, { area: other, sure: true }],
    ["after the last sample, beyond a frame", sparse, 1700, null],
  ])("%s", (_label, stored, t, expected) => expect(trackedBoxAt(stored, t)).toEqual(expected));

  it("interpolates between near samples and takes the nearer one's state", () => {
    const near = tracking([
      { at_ms: 0, rect: box, state: "tracked" },
      { at_ms: 200, rect: other, state: "uncertain" },
    ]);
    expect(trackedBoxAt(near, 50)).toEqual({ area: { ...box, x: 0.45 }, sure: true });
    expect(trackedBoxAt(near, 100)?.sure).toBe(false);
  });

  it("shows no box anywhere between two samples with a cut between them", () => {
    const cut = tracking(
      [
        { at_ms: 0, rect: box, state: "tracked" },
        { at_ms: 200, rect: other, state: "tracked" },
      ],
      [120],
    );
    expect([10, 100, 150, 199].map((t) => trackedBoxAt(cut, t))).toEqual([null, null, null, null]);
  });

  it("a sample without a box shows none", () =>
    expect(trackedBoxAt(tracking([{ at_ms: 0, rect: null, state: "lost" }]), 0)).toBeNull());
});

describe("the pin and the stretch", () => {
  it.each([
    [1010, 30, 1000],
    [1033.34, 30, 1033],
    [1010.6, null, 1011],
  ])("a pin at %d ms at %o fps starts its frame at %d", (t, rate, start) => expect(frameStartMs(t, rate)).toBe(start));

  it.each([
    [-5, 0],
    [2500.4, 2500],
    [20_000_000, 14_400_000],
  ])("a reach of %d ms is held to %d", (ms, held) => expect(reachMs(ms)).toBe(held));

  const bounds = { recordingMs: 60_000, span: { start: 8000, end: 30_000 }, followed: null };
  const asked = { pinMs: 10_000, beforeMs: 5000, afterMs: 5000, fit: false };
  it.each([
    ["held to the clip's span", asked, bounds, { start: 8000, end: 15_000 }],
    ["free of the span with fit", { ...asked, fit: true }, bounds, { start: 5000, end: 15_000 }],
    ["not before 0", { ...asked, pinMs: 1000, fit: true }, bounds, { start: 0, end: 6000 }],
    [
      "widened to what is followed already",
      { pinMs: 23_000, beforeMs: 5000, afterMs: 5000, fit: true },
      { ...bounds, followed: { start: 0, end: 20_000 } },
      { start: 0, end: 28_000 },
    ],
    [
      "alone when the union passes four hours",
      { pinMs: 14_500_000, beforeMs: 5000, afterMs: 5000, fit: true },
      { ...bounds, recordingMs: 20_000_000, followed: { start: 0, end: 20_000 } },
      { start: 14_495_000, end: 14_505_000 },
    ],
    [
      "never longer than four hours",
      { pinMs: 10_000_000, beforeMs: 0, afterMs: 14_400_000, fit: true },
      { ...bounds, recordingMs: 30_000_000 },
      { start: 10_000_000, end: 24_400_000 },
    ],
    [
      "at least 1 ms long at the recording's end",
      { pinMs: 60_000, beforeMs: 0, afterMs: 0, fit: true },
      bounds,
      { start: 60_000, end: 60_001 },
    ],
  ])("%s", (_label, stretchAsked, stretchBounds, stretch) => expect(stretchFor(stretchAsked, stretchBounds)).toEqual(stretch));
});

describe("subjects to track", () => {
  const stretch = { start: 1000, end: 2000 };
  const draft = [
    subject("t1", { anchors: [anchor(500), anchor(1000), anchor(2000)] }),
    subject("t2", { label: "Ball", anchors: [anchor(2500)] }),
    subject("t3"),
  ];
  it("keeps the boxes inside the stretch, ends included, and drops subjects left without any", () =>
    expect(subjectsToTrack(draft, stretch)).toEqual([{ ...draft[0], anchors: [anchor(1000), anchor(2000)] }]));

  it("names the subjects whose boxes all lie outside", () => {
    expect(outsideStretchWarning(draft, stretch)).toBe("Ball has no box inside this stretch, so following it will stop.");
    expect(outsideStretchWarning([draft[1], subject("t4", { anchors: [anchor(0)] })], stretch)).toBe(
      "Ball, Person 2 have no box inside this stretch, so following it will stop.",
    );
    expect(outsideStretchWarning(draft.slice(0, 1), stretch)).toBeNull();
  });
});

describe("adding subjects", () => {
  it.each([
    [[], "t1"],
    [[subject("t1"), subject("t3")], "t4"],
    [[subject("t2")], "t3"],
    [[subject("a"), subject("b")], "t3"],
  ])("after %j the next id is %s", (draft, id) => expect(nextSubjectId(draft)).toBe(id));

  it("adds an unnamed object and selects it, up to four subjects", () => {
    const three = [subject("t1"), subject("t2"), subject("t3")];
    const added = addSubject(three);
    expect(added).toEqual({ draft: [...three, { id: "t4", label: "", kind: "object", anchors: [] }], selected: "t4" });
    expect(addSubject(added!.draft)).toBeNull();
  });
});

describe("drawing a box", () => {
  const found = [{ x: 0.1, y: 0.1, width: 0.2, height: 0.3 }];
  const still = { dx: 3, dy: -3 };
  it.each([
    ["a click inside a box the run found takes it", { x: 0.2, y: 0.2 }, { x: 0.2, y: 0.2 }, still, found[0]],
    [
      "a click near the edge gives a click-sized box pushed inside",
      { x: 0.99, y: 0.01 },
      { x: 0.99, y: 0.01 },
      still,
      { x: 1 - 0.045, y: 0, width: 0.045, height: 0.08 },
    ],
    [
      "a drag spans the two points",
      { x: 0.5, y: 0.6 },
      { x: 0.3, y: 0.9 },
      { dx: 40, dy: 0 },
      { x: 0.3, y: 0.6, width: 0.2, height: 0.3 },
    ],
  ])("%s", (_label, press, release, movedPx, expected) => {
    const area = boxFromGesture({ press, release, movedPx }, 16 / 9, found);
    for (const side of ["x", "y", "width", "height"] as const) expect(area[side]).toBeCloseTo(expected[side]);
  });
});

describe("putBox", () => {
  const at = { pinMs: 5000.4, frameRate: 25, followedIds: ["t2"] };
  it("gives the box to the first subject when none is selected", () => {
    const put = putBox([subject("t1"), subject("t2")], null, box, at);
    expect(put).toEqual({
      draft: [subject("t1", { anchors: [{ sourceMs: 5000, area: box, corrected: false }] }), subject("t2")],
      selected: "t1",
    });
  });

  it("makes a person for a box drawn with no subject", () =>
    expect(putBox([], null, box, at)).toEqual({ draft: [subject("t1", { anchors: [anchor(5000)] })], selected: "t1" }));

  it("replaces a box within half a frame, keeps the boxes in time order and marks a followed subject's box corrected", () => {
    const followed = subject("t2", { anchors: [anchor(9000), anchor(5015), anchor(1000)] });
    const put = putBox([subject("t1"), followed], "t2", { x: -0.1, y: 0.5, width: 0.0001, height: 0.2 }, at);
    expect(put).toEqual({
      draft: [
        subject("t1"),
        {
          ...followed,
          anchors: [
            anchor(9000),
            { sourceMs: 5000, area: { x: 0, y: 0.5, width: 0.002, height: 0.2 }, corrected: true },
            anchor(1000),
          ].sort((a, b) => a.sourceMs - b.sourceMs),
        },
      ],
      selected: "t2",
    });
  });

  it("refuses a 101st box at a new time and replaces one at the pin", () => {
    const full = subject("t1", { anchors: Array.from({ length: 100 }, (_, i) => anchor(i * 100)) });
    expect(putBox([full], "t1", box, { ...at, pinMs: 20_000 })).toEqual({ refused: TOO_MANY_BOXES });
    const replaced = putBox([full], "t1", box, { ...at, pinMs: 5010 });
    expect("draft" in replaced && replaced.draft[0].anchors).toHaveLength(100);
  });
});

describe("stretchLengthText", () => {
  it.each([
    [12_345, "12.3 s"],
    [200_000, "3 min 20 s"],
    [3_900_000, "1 h 5 min"],
  ])("%d ms reads %s", (ms, text) => expect(stretchLengthText(ms)).toBe(text));
});

describe("followFromTracking", () => {
  const stretch = { start: 1000, end: 9000 };
  const subjects = [
    subject("t1", { label: "  ", anchors: [anchor(2000)] }),
    subject("t2", { label: " Ball ", kind: "ball", anchors: [anchor(3000)] }),
  ];
  const present = {
    targets: [],
    range: { start: 0, end: 5000 },
    style: "context",
    padding: 0.3,
    group: "priority",
    priority: "t9",
    showMarker: true,
    automatic: "grid",
    review: [{ target: "t1", range: { start: 0, end: 10 }, reason: "lost" }],
    apart: [{ start: 5, end: 6 }],
  };

  it("follows new subjects with the default settings", () => {
    expect(followFromTracking({ subjects, stretch, fit: true }, ["k1"], null, "active_speaker")).toEqual({
      kind: "follow",
      following: {
        targets: [
          { id: "t1", label: null, kind: "person", anchors: [anchor(2000)], track: "k1" },
          { id: "t2", label: "Ball", kind: "ball", anchors: [anchor(3000)], track: "" },
        ],
        range: stretch,
        style: "tight",
        padding: 0,
        group: "together",
        priority: null,
        showMarker: false,
        automatic: "active_speaker",
        review: [],
        apart: [],
      },
      fitTo: stretch,
      describing: "following a subject",
    });
  });

  it.each([
    ["a first subject no longer drawn is dropped", present, null],
    ["a first subject still drawn stays", { ...present, priority: "t2" }, "t2"],
  ])("corrects what is followed, keeping its settings: %s", (_label, followed, priority) => {
    const edit = followFromTracking({ subjects, stretch, fit: false }, ["k1", "k2"], followed, "active_speaker");
    expect(edit).toMatchObject({
      fitTo: null,
      describing: "correcting what is followed",
      following: {
        style: "context",
        padding: 0.3,
        group: "priority",
        priority,
        showMarker: true,
        automatic: "grid",
        review: present.review,
        apart: present.apart,
      },
    });
  });
});

describe("reviewOnClip", () => {
  it("lists review entries by where they play on the clip", () => {
    // The recording's 10–20 s at double speed, a borrowed video, then its 0–5 s.
    const sequence = [
      sequenceEntry("clip-0", { start: 10_000, end: 20_000 }, { timelineEndMs: 5000, speed: 2 }),
      sequenceEntry("clip-1", { start: 10_000, end: 20_000 }, { media: 0, timelineStartMs: 5000, timelineEndMs: 15_000 }),
      sequenceEntry("clip-2", { start: 0, end: 5000 }, { timelineStartMs: 15_000, timelineEndMs: 20_000 }),
    ];
    const review = [
      { target: "t1", range: { start: 4000, end: 11_000 }, reason: "lost" },
      { target: "t2", range: { start: 15_000, end: 16_000 }, reason: "unsure" },
      { target: "t2", range: { start: 6000, end: 9000 }, reason: "lost" },
    ];
    expect(reviewOnClip(review, timelinePieces(makeDocument({ sequence }))).map((entry) => [entry.target, entry.clip])).toEqual([
      ["t1", { start: 0, end: 500 }],
      ["t2", { start: 2500, end: 3000 }],
      ["t1", { start: 19_000, end: 20_000 }],
    ]);
  });
});

describe("follow texts", () => {
  it("titles a review flag with its clip time and reason", () =>
    expect(reviewFlagTitle(1500, "left_frame", 30)).toBe("Tracking needs correction at 00:00:01:15: It left the picture"));

  it("gives the stretch in the recording's time", () =>
    expect(followedStretchText({ start: 1500, end: 61_000 }, null)).toBe("From 00:00:01.500 to 00:01:01.000 of the recording."));

  const targets = [subject("t1"), subject("t2"), subject("t3", { kind: "ball" })];
  it.each([
    ["none hard", [], null],
    [
      "two people",
      ["t1", "t2"],
      "The tracker could not follow Person 1 and Person 2 for most of this. Draw a box around it where it is in the picture, starting with the first stretch: each box you draw is followed from.",
    ],
    ["a ball", ["t3"], /^The tracker could not follow Ball for most of this\. A ball that is dribbled/],
  ])("warns of %s", (_label, hard, warning) => {
    const text = hardTargetsWarning(targets, hard);
    if (warning instanceof RegExp) expect(text).toMatch(warning);
    else expect(text).toBe(warning);
  });
});
