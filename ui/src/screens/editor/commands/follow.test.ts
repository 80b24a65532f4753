import { describe, expect, it } from "vitest";
import { followSection, mediaEntry, sequenceEntry } from "../model/document-fixture";
import { IDLE_FOLLOW, type SubjectFollow } from "../session/follow-flow";
import { COMMANDS, runCommand } from "./registry";
import { contextOf, hostOf, recordingEditor, type Scene } from "./test-fixture";
import type { Availability } from "./types";

const byId = (id: string) => COMMANDS.find((command) => command.id === id)!;
const when = (id: string, scene: Scene) => byId(id).when(contextOf(scene));

const followed = followSection({
  targets: [
    { ...followSection().targets[0], id: "t1" },
    { ...followSection().targets[0], id: "t2", kind: "ball" },
  ],
  review: [{ target: "t2", range: { start: 14_000, end: 16_000 }, reason: "lost" }],
});
const subjectFollow = (more: Partial<SubjectFollow>) => ({ subjectFollow: { ...IDLE_FOLLOW, ...more } });
const borrowedFirst = {
  media: [mediaEntry("/media/b.mp4")],
  sequence: [
    sequenceEntry("b", { start: 0, end: 3000 }, { media: 0 }),
    sequenceEntry("r", { start: 10_000, end: 20_000 }, { timelineStartMs: 3000, timelineEndMs: 13_000 }),
  ],
};
const drawnBox = { id: "t1", label: "", kind: "person", anchors: followSection().targets[0].anchors };
const FOLLOWING_NOW: Availability = { state: "processing", reason: "A subject is being followed. Wait for it, or stop it." };

describe("the follow commands", () => {
  it.each<[string, string, Scene, Availability]>([
    ["pinning on the recording", "follow.pin", { playheadMs: 2000 }, { state: "available" }],
    [
      "pinning without the recording",
      "follow.pin",
      { document: { capabilities: { ...contextOf({}).state.view.capabilities, canFollow: false } } },
      { state: "disabled", reason: "Following a subject needs the recording this clip was analysed from, which is not here." },
    ],
    ["pinning while tracking", "follow.pin", { state: subjectFollow({ mode: "tracking" }) }, FOLLOWING_NOW],
    [
      "pinning on borrowed footage",
      "follow.pin",
      { document: borrowedFirst, playheadMs: 1000 },
      { state: "disabled", reason: "Pin a moment of the recording. Borrowed footage at the playhead is not followed." },
    ],
    ["correcting with nothing followed", "follow.correct", {}, { state: "hidden" }],
    [
      "correcting outside the stretch",
      "follow.correct",
      { document: { follow: followed }, playheadMs: 15_000 },
      { state: "disabled", reason: "The playhead is outside the stretch being followed." },
    ],
    ["following while not choosing", "follow.track", {}, { state: "hidden" }],
    [
      "following without a box",
      "follow.track",
      { state: subjectFollow({ mode: "choosing", draft: [{ ...drawnBox, anchors: [] }] }) },
      { state: "disabled", reason: "Draw a box around what to follow first." },
    ],
    [
      "following a drawn box",
      "follow.track",
      { state: subjectFollow({ mode: "choosing", draft: [drawnBox] }) },
      { state: "available" },
    ],
    ["stopping with nothing tracked", "follow.cancel", {}, { state: "hidden" }],
    ["settings with nothing followed", "follow.style.context", {}, { state: "disabled", reason: "Nothing is being followed." }],
    [
      "settings while tracking",
      "follow.marker",
      { document: { follow: followed }, state: subjectFollow({ mode: "tracking" }) },
      FOLLOWING_NOW,
    ],
    ["the indicator with nothing followed", "view.follow.indicator", {}, { state: "hidden" }],
  ])("%s", (_case, id, scene, availability) => expect(when(id, scene)).toEqual(availability));

  it("correcting pauses and pins the recording moment with the subject reviewed there selected", () => {
    const editor = recordingEditor();
    expect(
      runCommand(
        COMMANDS,
        hostOf({ document: { ...borrowedFirst, follow: followed }, playheadMs: 8000 }, editor),
        "follow.correct",
      ),
    ).toBe(true);
    expect(editor.calls).toEqual([["pause"], ["pinSubject", 15_000, "t2"]]);
  });

  it.each<[string, string, Partial<typeof followed>, string | null]>([
    ["the style", "follow.style.context", { style: "context" }, "framing what is followed"],
    ["the same style sends nothing", "follow.style.tight", {}, null],
    ["the marker", "follow.marker", { showMarker: true }, "showing the tracking marker"],
  ])("%s", (_case, id, change, describing) => {
    const editor = recordingEditor();
    runCommand(COMMANDS, hostOf({ document: { follow: followed } }, editor), id);
    expect(editor.calls).toEqual(
      describing ? [["run", { kind: "follow", following: { ...followed, ...change }, describing }]] : [],
    );
  });

  it("clearing sends nothing followed", () => {
    const editor = recordingEditor();
    runCommand(COMMANDS, hostOf({ document: { follow: followed } }, editor), "follow.clear");
    expect(editor.calls).toEqual([["run", { kind: "follow", following: null, describing: "clearing what is followed" }]]);
  });
});
