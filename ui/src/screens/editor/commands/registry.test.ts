import { describe, expect, it } from "vitest";
import { DEFAULT_BINDINGS } from "./keymap";
import { COMMANDS, labelOf, menuEntries, paletteCommands, runCommand } from "./registry";
import { contextOf, hostOf, layer, marker, overlay, pieces, recordingEditor, type Scene } from "./test-fixture";
import { makeDocument } from "../model/document-fixture";
import type { Availability } from "./types";

const commands = COMMANDS;
const byId = (id: string) => {
  const command = commands.find((c) => c.id === id);
  if (!command) throw new Error(`no command ${id}`);
  return command;
};

function check(id: string, scene: Scene): { availability: Availability; label: string } {
  const context = contextOf(scene);
  const command = byId(id);
  return { availability: command.when(context), label: labelOf(command, context) };
}

const two = pieces(2000, 2000);
const textAndMarker: Scene = {
  view: { overlays: [overlay(0, "text", 0, 1000)], markers: [marker(0, 500)] },
  state: { locked: ["text"] },
  target: { kind: "items", ids: ["overlay-0", "marker-0"] },
};

describe("the registry", () => {
  it("names every command of the default key map that this editor builds, once each", () => {
    const ids = commands.map((c) => c.id);
    expect(new Set(ids).size).toBe(ids.length);
    const elsewhere = /^framing\./;
    const missing = DEFAULT_BINDINGS.map((b) => b.action).filter((a) => !elsewhere.test(a) && !ids.includes(a));
    expect(missing).toEqual([]);
  });
});

describe("availability and labels", () => {
  it.each<[string, string, Scene, Availability, string?]>([
    // Item lists
    [
      "deleting every clip is refused",
      "edit.delete",
      { clips: two, target: { kind: "items", ids: ["clip-0", "clip-1"] } },
      { state: "disabled", reason: "A clip needs at least one piece on its timeline." },
    ],
    [
      "delete skips a locked text",
      "edit.delete",
      textAndMarker,
      { state: "available", partial: { applies: 1, of: 2 } },
      "Delete 1 of 2",
    ],
    [
      "delete with two overlays, one locked",
      "edit.delete",
      {
        view: { overlays: [overlay(0, "video", 0, 1000), overlay(1, "image", 0, 1000)] },
        state: { locked: ["broll"] },
        target: { kind: "items", ids: ["overlay-0", "overlay-1"] },
      },
      { state: "available", partial: { applies: 1, of: 2 } },
      "Delete 1 of 2",
    ],
    [
      "every asked item locked names the tracks",
      "edit.delete",
      {
        view: { overlays: [overlay(0, "video", 0, 1000), overlay(1, "image", 0, 1000)] },
        state: { locked: ["broll", "overlay"] },
        target: { kind: "items", ids: ["overlay-0", "overlay-1"] },
      },
      { state: "disabled", reason: "The B-roll and Images tracks are locked." },
    ],
    ["nothing selected", "edit.delete", {}, { state: "disabled", reason: "Select something on the timeline first." }, "Delete"],
    ["one clip", "edit.delete", { target: { kind: "clip", id: "clip-1" } }, { state: "available" }, "Delete clip"],
    [
      "one b-roll is copied by name",
      "edit.copy",
      { view: { overlays: [overlay(0, "video", 0, 900)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "available" },
      "Copy b-roll",
    ],
    [
      "three items",
      "edit.cut",
      {
        view: { markers: [marker(0, 0), marker(1, 100), marker(2, 200)] },
        target: { kind: "items", ids: ["marker-0", "marker-1", "marker-2"] },
      },
      { state: "available" },
      "Cut 3 items",
    ],
    [
      "while preparing nothing is edited",
      "edit.delete",
      { state: { preparing: true }, target: { kind: "clip", id: "clip-1" } },
      { state: "disabled", reason: "Available once the clip has been prepared." },
    ],
    [
      "a clip made elsewhere",
      "edit.delete",
      {
        document: { capabilities: { ...makeDocument().capabilities, rerenderable: false } },
        target: { kind: "clip", id: "clip-1" },
      },
      { state: "disabled", reason: "This clip was made on another machine, and is edited there." },
    ],
    [
      "while exporting",
      "edit.delete",
      { state: { busy: "exporting" }, target: { kind: "clip", id: "clip-1" } },
      { state: "processing", reason: "Waiting for the export." },
    ],
    [
      "ripple delete needs a clip",
      "edit.rippleDelete",
      { view: { markers: [marker(0, 0)] }, target: { kind: "marker", id: "marker-0" } },
      { state: "disabled", reason: "Only a clip leaves a gap to close. Select a clip." },
    ],
    [
      "markers are not duplicated",
      "edit.duplicate",
      { view: { markers: [marker(0, 0)] }, target: { kind: "marker", id: "marker-0" } },
      { state: "disabled", reason: "Markers are not duplicated. Add another one instead." },
    ],
    [
      "clips cannot be nudged",
      "edit.nudgeLater",
      { target: { kind: "clip", id: "clip-0" } },
      { state: "disabled", reason: "Clips sit end to end and cannot be nudged. Trim them instead." },
    ],
    [
      "a partial nudge says so in brackets",
      "edit.nudgeLater",
      textAndMarker,
      { state: "available", partial: { applies: 1, of: 2 } },
      "Nudge a frame later (1 of 2)",
    ],
    ["paste with an empty clipboard", "edit.paste", {}, { state: "disabled", reason: "Copy something first." }, "Paste"],
    [
      "paste of b-roll onto a locked track",
      "edit.paste",
      {
        state: { locked: ["broll"], clipboard: { clips: [], overlays: [overlay(0, "video", 0, 1000)], markers: [], layers: [] } },
      },
      { state: "disabled", reason: "The B-roll track is locked." },
    ],
    // Timeline
    [
      "split 30 ms after a clip's start",
      "timeline.clip.split",
      { playheadMs: 2030 },
      { state: "disabled", reason: "Too close to the edge of the clip to split." },
    ],
    [
      "split 30 ms before a clip's end",
      "timeline.clip.split",
      { playheadMs: 1970 },
      { state: "disabled", reason: "Too close to the edge of the clip to split." },
    ],
    ["split inside a clip", "timeline.clip.split", { playheadMs: 1000 }, { state: "available" }],
    [
      "split past the end",
      "timeline.clip.split",
      { playheadMs: 4000 },
      { state: "disabled", reason: "The playhead is not over a clip." },
    ],
    [
      "split from another clip's menu",
      "timeline.clip.split",
      { playheadMs: 1000, target: { kind: "clip", id: "clip-1" } },
      { state: "disabled", reason: "Move the playhead over this clip to split it." },
    ],
    [
      "split on a locked Video track",
      "timeline.clip.split",
      { playheadMs: 1000, state: { locked: ["video"] } },
      { state: "disabled", reason: "The Video track is locked." },
    ],
    [
      "a dissolve into the first clip",
      "timeline.clip.transition.crossfade",
      { target: { kind: "clip", id: "clip-0" } },
      { state: "disabled", reason: "The first clip has nothing to transition from." },
    ],
    [
      "a clip command needs a clip",
      "timeline.clip.speed.2",
      {},
      { state: "disabled", reason: "Select a clip on the timeline first." },
      "Speed 2×",
    ],
    [
      "unlinking a fast clip",
      "timeline.clip.audio.toggleLink",
      { clips: [{ ...two[0], speed: 2 }, two[1]], target: { kind: "clip", id: "clip-0" } },
      { state: "disabled", reason: "Set this clip back to normal speed first: its sound plays at its own pace once unlinked." },
      "Unlink audio",
    ],
    [
      "muting unlinked sound",
      "timeline.clip.audio.toggleMute",
      {
        clips: [
          {
            ...two[0],
            audio: { kind: "detached", media: null, sourceStartMs: 0, sourceEndMs: 2000, gainDb: 0, fadeInMs: 0, fadeOutMs: 0 },
          },
          two[1],
        ],
        target: { kind: "clip", id: "clip-0" },
      },
      { state: "disabled", reason: "Unlinked audio has its own volume. Link it first." },
      "Mute clip",
    ],
    [
      "framing from the canvas with no clip chosen",
      "timeline.clip.framing.fit",
      { target: { kind: "canvas" } },
      { state: "hidden" },
    ],
    [
      "framing with no clip chosen",
      "timeline.clip.framing.fit",
      {},
      { state: "disabled", reason: "Select a clip on the timeline first." },
    ],
    [
      "a layout leaves borrowed footage out",
      "timeline.clip.layout.active_speaker",
      { clips: [two[0], { ...two[1], media: 0 }], target: { kind: "items", ids: ["clip-0", "clip-1"] } },
      { state: "available", partial: { applies: 1, of: 2 } },
      "Follow the speaker (1 of 2)",
    ],
    [
      "a layout is not offered for borrowed footage alone",
      "timeline.clip.layout.grid",
      { clips: [two[0], { ...two[1], media: 0 }], target: { kind: "clip", id: "clip-1" } },
      { state: "hidden" },
    ],
    [
      "track commands live in the track menu only",
      "timeline.track.toggleLock",
      { target: { kind: "clip", id: "clip-0" } },
      { state: "hidden" },
    ],
    [
      "locking a track",
      "timeline.track.toggleLock",
      { target: { kind: "track", track: "broll" } },
      { state: "available" },
      "Lock the B-roll track",
    ],
    [
      "unlocking a track",
      "timeline.track.toggleLock",
      { target: { kind: "track", track: "sfx" }, state: { locked: ["sfx"] } },
      { state: "available" },
      "Unlock the Effects track",
    ],
    [
      "the Video track has no mix",
      "timeline.track.toggleMute",
      { target: { kind: "track", track: "video" } },
      { state: "hidden" },
    ],
    [
      "soloing",
      "timeline.track.toggleSolo",
      { target: { kind: "track", track: "music" }, state: { soloed: "music" } },
      { state: "available" },
      "Stop soloing",
    ],
    ["leaving cut mode only while cutting", "timeline.mode.leaveCut", {}, { state: "hidden" }],
    // General
    [
      "undo names its step",
      "project.undo",
      { state: { undoing: "adding a marker" } },
      { state: "available" },
      "Undo adding a marker",
    ],
    ["nothing to undo", "project.undo", {}, { state: "disabled", reason: "Nothing to undo." }, "Undo"],
    [
      "no undo while exporting",
      "project.redo",
      { state: { busy: "exporting", redoing: "x" } },
      { state: "processing", reason: "Waiting for the export." },
    ],
    ["saving now while saving", "project.save", { state: { save: "saving" } }, { state: "processing", reason: "Saving…" }],
    [
      "saving in a conflict",
      "project.save",
      { state: { save: "conflict" } },
      { state: "disabled", reason: "Someone else changed this clip. Reload it or keep your version first." },
    ],
    [
      "render while the engine renders",
      "project.render",
      { document: { render: { ...makeDocument().render, working: true } } },
      { state: "processing", reason: "This clip is already rendering." },
    ],
    [
      "render while a preview is made",
      "project.render",
      { state: { busy: "previewing" }, document: { render: { ...makeDocument().render, working: true } } },
      { state: "processing", reason: "Something is already running." },
    ],
    [
      "render before saving",
      "project.render",
      { state: { save: "unsaved", needsRender: true } },
      { state: "disabled", reason: "Wait for your changes to finish saving." },
    ],
    ["render with nothing new", "project.render", {}, { state: "disabled", reason: "The clip on disk is up to date." }],
    [
      "render of a clip made elsewhere",
      "project.render",
      { document: { capabilities: { ...makeDocument().capabilities, rerenderable: false } } },
      { state: "hidden" },
    ],
    [
      "the cover is already here",
      "clip.cover.here",
      { playheadMs: 1000, document: { cover: { atMs: 1000.4 } } },
      { state: "disabled", reason: "This frame is already the cover." },
      "Use this frame as the cover",
    ],
    [
      "the cover from the timeline",
      "clip.cover.here",
      { target: { kind: "timeline", atMs: 300 } },
      { state: "available" },
      "Use this moment as the cover",
    ],
    [
      "selecting on an empty timeline",
      "selection.all",
      { clips: [] },
      { state: "disabled", reason: "There is nothing on the timeline to select." },
    ],
    // Playback and navigation
    ["play while playing", "playback.play", { playing: true }, { state: "disabled", reason: "Already playing." }],
    ["toggle while playing", "playback.toggle", { playing: true }, { state: "available" }, "Pause"],
    ["shuttle while playing", "playback.shuttle", { playing: true }, { state: "available" }, "Play faster"],
    [
      "no edit point before the start",
      "navigation.previousEditPoint",
      { playheadMs: 15 },
      { state: "disabled", reason: "Already at the start." },
    ],
    [
      "no marker after the playhead",
      "navigation.nextMarker",
      { view: { markers: [marker(0, 500)] }, playheadMs: 490 },
      { state: "disabled", reason: "There is no marker after the playhead." },
    ],
    // Markers
    [
      "a marker within half a frame",
      "marker.add",
      { view: { markers: [marker(0, 1000)] }, playheadMs: 1015 },
      { state: "disabled", reason: "There is already a marker here." },
    ],
    [
      "resolving a general marker",
      "marker.resolve",
      { view: { markers: [marker(0, 0)] }, target: { kind: "marker", id: "marker-0" } },
      { state: "hidden" },
    ],
    [
      "reopening",
      "marker.resolve",
      { view: { markers: [marker(0, 0, { resolved: true })] }, target: { kind: "marker", id: "marker-0" } },
      { state: "available" },
      "Reopen",
    ],
    ["editing without a marker", "marker.edit", {}, { state: "disabled", reason: "Select a marker first." }],
    // Range
    [
      "In while the view is being worked out",
      "range.setIn",
      { state: { deriving: true } },
      { state: "disabled", reason: "Wait for the editor to finish what it is doing." },
    ],
    [
      "ripple delete of a range while busy",
      "range.rippleDelete",
      { state: { busy: "rendering" } },
      { state: "disabled", reason: "Wait for the editor to finish what it is doing." },
    ],
    ["In on an empty clip", "range.setIn", { clips: [] }, { state: "disabled", reason: "The clip is empty." }],
    ["clearing the whole clip", "range.clear", {}, { state: "disabled", reason: "In and Out are already the whole clip." }],
    ["ripple delete of the whole clip", "range.rippleDelete", {}, { state: "disabled", reason: "Set an In or an Out first." }],
    [
      // Both ends lie within 40 ms of the clip's edges, so they move to the edges.
      "ripple delete of a range that would take everything",
      "range.rippleDelete",
      { state: { exportRange: { start: 20, end: 3980 } } },
      { state: "disabled", reason: "That would take out the whole clip." },
    ],
    // Canvas
    [
      "bringing the front overlay forward",
      "overlay.bringForward",
      { view: { overlays: [overlay(0, "image", 0, 1), overlay(1, "text", 0, 1)] }, target: { kind: "overlay", id: "overlay-1" } },
      { state: "disabled", reason: "This text is already in front of everything." },
    ],
    [
      "sending the back overlay back",
      "overlay.sendToBack",
      { view: { overlays: [overlay(0, "video", 0, 1), overlay(1, "text", 0, 1)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "disabled", reason: "This b-roll is already behind everything." },
    ],
    [
      "split b-roll in a wide frame",
      "overlay.framing.split",
      {
        view: { aspectRatio: "16:9", overlays: [overlay(0, "video", 0, 1000)] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      { state: "disabled", reason: "A 16:9 clip is too wide to stack the b-roll over the speaker." },
    ],
    [
      "picture-in-picture while other b-roll plays",
      "overlay.framing.pictureInPicture",
      {
        view: { overlays: [overlay(0, "video", 0, 1000), overlay(1, "video", 900, 2000)] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      {
        state: "disabled",
        reason: "Another piece of b-roll plays at the same time. Move or shorten one so this one plays alone.",
      },
    ],
    [
      "fill while other b-roll plays",
      "overlay.framing.fill",
      {
        view: { overlays: [overlay(0, "video", 0, 1000), overlay(1, "video", 900, 2000)] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      { state: "available" },
    ],
    [
      "b-roll framing is for b-roll",
      "overlay.framing.fill",
      { view: { overlays: [overlay(0, "image", 0, 1000)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "hidden" },
    ],
    [
      "cropping a missing file",
      "overlay.crop",
      { view: { overlays: [overlay(0, "image", 0, 1000, { url: null })] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "disabled", reason: "This file is not here to crop." },
    ],
    [
      "cropping while framing by hand",
      "overlay.crop",
      {
        state: { reframing: true },
        view: { overlays: [overlay(0, "image", 0, 1000)] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      { state: "disabled", reason: "Stop framing by hand first." },
    ],
    [
      "cropping away from the playhead",
      "overlay.crop",
      { playheadMs: 1000, view: { overlays: [overlay(0, "image", 0, 1000)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "disabled", reason: "Move the playhead onto it to crop it." },
    ],
    [
      "text has no crop",
      "overlay.crop",
      { view: { overlays: [overlay(0, "text", 0, 1000)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "hidden" },
    ],
    [
      "nothing cropped",
      "overlay.crop.reset",
      { view: { overlays: [overlay(0, "image", 0, 1000)] }, target: { kind: "overlay", id: "overlay-0" } },
      { state: "disabled", reason: "Nothing is cropped." },
    ],
    [
      "nudging hides while cropping",
      "overlay.nudgeLeft",
      {
        state: { cropping: "overlay-0" },
        view: { overlays: [overlay(0, "image", 0, 1000)] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      { state: "hidden" },
    ],
    [
      "nudging an overlay that fills the frame",
      "overlay.nudgeLeft",
      {
        view: { overlays: [overlay(0, "image", 0, 1000, { placement: "fill", area: null })] },
        target: { kind: "overlay", id: "overlay-0" },
      },
      { state: "hidden" },
    ],
    // View
    [
      "zoom to nothing selected",
      "view.zoomToSelection",
      {},
      { state: "disabled", reason: "Select something on the timeline first." },
    ],
    ["leaving full screen only in it", "view.leaveFullscreen", {}, { state: "hidden" }],
  ])("%s", (_name, id, scene, availability, label) => {
    const got = check(id, scene);
    expect(got.availability).toEqual(availability);
    if (label !== undefined) expect(got.label).toBe(label);
  });
});

/** Runs a command in a scene and gives what it asked of the editor. */
function runIn(id: string, scene: Scene) {
  const editor = recordingEditor();
  const ran = runCommand(COMMANDS, hostOf(scene, editor), id);
  return { ran, calls: editor.calls };
}

const edits = (calls: [string, ...unknown[]][]) =>
  calls.filter(([name]) => name === "run").map(([, edit, key]) => ({ edit, key }));

describe("what commands do", () => {
  it("deletes only the unlocked items and clears the selection", () => {
    const { calls } = runIn("edit.delete", textAndMarker);
    expect(calls).toEqual([
      [
        "run",
        {
          kind: "batch",
          describing: "removing a marker",
          commands: [{ kind: "markers", markers: [], describing: "removing a marker" }],
        },
        undefined,
      ],
      ["select", { kind: "none" }],
    ]);
  });

  it.each<[string, string, Scene, [string, ...unknown[]]]>([
    [
      "a frame back without a frame rate steps 100 ms",
      "playback.previousFrame",
      { playheadMs: 1000, view: { frameRate: null } },
      ["seek", 900],
    ],
    ["a jump back stops at the start", "playback.jumpBack", { playheadMs: 1200 }, ["seek", 0]],
    ["a second forward stops at the end", "playback.forwardSecond", { playheadMs: 3500 }, ["seek", 4000]],
    // Half a frame at 25 fps is 20 ms: a cut 10 ms ahead counts as here.
    [
      "the next edit point skips a cut within half a frame",
      "navigation.nextEditPoint",
      { clips: pieces(1000, 1000, 1000), playheadMs: 990 },
      ["seek", 2000],
    ],
    [
      "the previous marker",
      "navigation.previousMarker",
      { view: { markers: [marker(0, 100), marker(1, 600)] }, playheadMs: 610 },
      ["seek", 100],
    ],
    [
      "In after Out moves Out to the end",
      "range.setIn",
      { playheadMs: 3000, state: { exportRange: { start: 0, end: 2000 } } },
      ["selectExportRange", { start: 3000, end: 4000 }],
    ],
    [
      "Out before In moves In to the start",
      "range.setOut",
      { playheadMs: 1000, state: { exportRange: { start: 2000, end: 4000 } } },
      ["selectExportRange", { start: 0, end: 1000 }],
    ],
    ["In snaps to the frame grid", "range.setIn", { playheadMs: 1013 }, ["selectExportRange", { start: 1000, end: 4000 }]],
    ["a rate", "playback.rate.1.5", {}, ["setPlaybackRate", 1.5]],
    ["shuttle starts playing", "playback.shuttle", {}, ["play"]],
    ["shuttle while playing goes a step faster", "playback.shuttle", { playing: true }, ["set", { shuttle: 2 }]],
    ["cut mode again stops cutting", "timeline.mode.cut", { state: { trimMode: "cut" } }, ["stopCutting"]],
    ["a guide flips", "view.guides.thirds", {}, ["setGuide", "thirds", true]],
    ["the canvas at its own pixels", "view.canvas.actual", {}, ["setCanvasZoom", 1]],
  ])("%s", (_name, id, scene, call) => {
    const { ran, calls } = runIn(id, scene);
    expect(ran).toBe(true);
    expect(calls).toEqual([call]);
  });

  it.each([
    // 120 ms at 25 fps less ten frames would be -280: the set stops at 0.
    [
      "ten frames earlier stops at the start",
      "edit.nudgeEarlierMore",
      { view: { markers: [marker(0, 120)] }, target: { kind: "marker", id: "marker-0" } } as Scene,
      [0],
    ],
    [
      "a frame later moves by 40 ms",
      "edit.nudgeLater",
      { view: { markers: [marker(0, 120)] }, target: { kind: "marker", id: "marker-0" } } as Scene,
      [160],
    ],
    [
      "the set moves by one amount, limited by its latest end",
      "edit.nudgeLaterMore",
      { view: { markers: [marker(0, 100), marker(1, 3900)] }, target: { kind: "items", ids: ["marker-0", "marker-1"] } } as Scene,
      [200, 4000],
    ],
  ])("%s", (_name, id, scene, times) => {
    const [{ edit, key }] = edits(runIn(id, scene).calls);
    const markers = (edit as { commands: { markers: { atMs: number }[] }[] }).commands[0].markers;
    expect(markers.map((m) => m.atMs)).toEqual(times);
    expect(key).toMatch(/^nudge:/);
  });

  it("nudges a caption with the rest of the set, as far as its timing allows", () => {
    const scene: Scene = { view: { markers: [marker(0, 120)] }, target: { kind: "items", ids: ["marker-0", "phrase-1"] } };
    const [{ edit, key }] = edits(runIn("edit.nudgeLater", scene).calls);
    const [markers, timing] = (edit as { commands: { markers?: { atMs: number }[]; commands?: { startShiftMs: number }[] }[] })
      .commands;
    expect(markers.markers!.map((m) => m.atMs)).toEqual([160]);
    expect(timing.commands!.map((w) => w.startShiftMs)).toEqual([40, 40]);
    expect(key).toBe("nudge:marker-0,phrase-1");
    // The caption before it ends where it starts, so nothing may move earlier.
    expect(runIn("edit.nudgeEarlier", scene).calls).toEqual([]);
  });

  it("leaves captions on a locked track out of a nudge", () => {
    const scene: Scene = {
      view: { markers: [marker(0, 100)] },
      state: { locked: ["captions"] },
      target: { kind: "items", ids: ["marker-0", "phrase-1"] },
    };
    expect(check("edit.nudgeLater", scene).label).toBe("Nudge a frame later (1 of 2)");
    expect(check("edit.nudgeLater", { ...scene, target: { kind: "phrase", id: "phrase-1" } }).availability).toEqual({
      state: "disabled",
      reason: "The Captions track is locked.",
    });
  });

  it("adds a marker at the snapped playhead, in time order, and selects it", () => {
    const { calls } = runIn("marker.add", { view: { markers: [marker(0, 100), marker(1, 3000)] }, playheadMs: 1013 });
    const [[, edit], select] = calls as [[string, { markers: { id: string; atMs: number }[]; describing: string }], unknown];
    expect(edit.describing).toBe("adding a marker");
    expect(edit.markers.map((m) => [m.id, m.atMs])).toEqual([
      ["marker-0", 100],
      ["marker-1", 1000],
      ["marker-2", 3000],
    ]);
    expect(select).toEqual(["select", { kind: "overlay", id: "marker-1" }]);
  });

  it.each([
    [
      "a dissolve gets the default length",
      "timeline.clip.transition.crossfade",
      two[1],
      { kind: "crossfade", ms: 500 },
      "adding a transition",
    ],
    [
      "a new kind keeps the length",
      "timeline.clip.transition.pixelize",
      { ...two[1], transition: { kind: "crossfade", ms: 300 } },
      { kind: "pixelize", ms: 300 },
      "adding a transition",
    ],
    [
      "a cut removes it",
      "timeline.clip.transition.cut",
      { ...two[1], transition: { kind: "crossfade", ms: 300 } },
      null,
      "removing a transition",
    ],
  ])("%s", (_name, id, second, transition, describing) => {
    const [{ edit }] = edits(runIn(id, { clips: [two[0], second], target: { kind: "clip", id: "clip-1" } }).calls);
    expect(edit).toMatchObject({ kind: "sequence", describing });
    expect((edit as { clips: { transition: unknown }[] }).clips.map((c) => c.transition)).toEqual([null, transition]);
  });

  it("fills the chosen clips centred and leaves the others", () => {
    const clips = pieces(1000, 1000, 1000);
    const [{ edit }] = edits(
      runIn("timeline.clip.framing.fill", {
        clips,
        state: { selection: { kind: "items", ids: ["clip-0", "clip-2"] } },
        target: { kind: "canvas" },
      }).calls,
    );
    expect((edit as { clips: { framing: unknown }[] }).clips.map((c) => c.framing)).toEqual([
      { kind: "fill", x: 0.5, y: 0.5 },
      { kind: "auto" },
      { kind: "fill", x: 0.5, y: 0.5 },
    ]);
  });

  it("splits the piece under the playhead", () => {
    const [{ edit }] = edits(runIn("timeline.clip.split", { playheadMs: 1000 }).calls);
    expect(edit).toMatchObject({ kind: "sequence", describing: "splitting a clip" });
    const clips = (edit as { clips: { id: string; sourceStartMs: number; sourceEndMs: number }[] }).clips;
    expect(clips.map((c) => [c.id, c.sourceStartMs, c.sourceEndMs])).toEqual([
      ["clip-0", 0, 1000],
      ["clip-0-b", 1000, 2000],
      ["clip-1", 2000, 4000],
    ]);
  });

  it("pastes copied overlays at the playhead, keeping their spacing, and selects them", () => {
    const copied = {
      clips: [],
      overlays: [overlay(0, "text", 10_000, 11_000), overlay(1, "video", 12_000, 13_000)],
      markers: [],
      layers: [],
    };
    const scene: Scene = { clips: pieces(20_000, 20_000), playheadMs: 30_000, state: { clipboard: copied } };
    const { calls } = runIn("edit.paste", scene);
    const [[, edit], select] = calls as [
      [string, { describing: string; commands: { overlays: { id: string; range: unknown }[] }[] }],
      unknown,
    ];
    expect(edit.describing).toBe("pasting 2 items");
    expect(edit.commands[0].overlays.map((o) => [o.id, o.range])).toEqual([
      ["pasted-overlay-0", { start: 30_000, end: 31_000 }],
      ["pasted-overlay-1", { start: 32_000, end: 33_000 }],
    ]);
    expect(select).toEqual(["select", { kind: "items", ids: ["pasted-overlay-0", "pasted-overlay-1"] }]);
  });

  it("pastes only what an unlocked track takes, and says so", () => {
    const copied = { clips: [], overlays: [overlay(0, "text", 0, 1000), overlay(1, "video", 0, 1000)], markers: [], layers: [] };
    const scene: Scene = { playheadMs: 1000, state: { clipboard: copied, locked: ["broll"] } };
    expect(check("edit.paste", scene)).toEqual({
      availability: { state: "available", partial: { applies: 1, of: 2 } },
      label: "Paste 1 of 2 at playhead",
    });
    const [[, edit]] = runIn("edit.paste", scene).calls as [[string, { describing: string }]];
    expect(edit.describing).toBe("pasting text");
  });

  it("ripple deletes the middle piece and moves what lies later", () => {
    const scene: Scene = {
      clips: pieces(1000, 1000, 1000),
      view: { markers: [marker(0, 500), marker(1, 2500)], overlays: [overlay(0, "text", 1500, 2600)] },
      target: { kind: "clip", id: "clip-1" },
    };
    const { calls } = runIn("edit.rippleDelete", scene);
    const [[, edit], select] = calls as [[string, { describing: string; commands: Record<string, unknown>[] }], unknown];
    expect(edit.describing).toBe("ripple deleting a clip");
    const byKind = Object.fromEntries(edit.commands.map((command) => [command.kind, command]));
    expect((byKind.sequence.clips as { id: string }[]).map((c) => c.id)).toEqual(["clip-0", "clip-2"]);
    expect((byKind.markers.markers as { atMs: number }[]).map((m) => m.atMs)).toEqual([500, 1500]);
    expect((byKind.overlays.overlays as { range: unknown }[]).map((o) => o.range)).toEqual([{ start: 1000, end: 1600 }]);
    expect(select).toEqual(["select", { kind: "none" }]);
  });

  it("takes the In to Out range out as one step and resets the range", () => {
    const scene: Scene = { view: { markers: [marker(0, 3500)] }, state: { exportRange: { start: 1000, end: 3000 } } };
    const { calls } = runIn("range.rippleDelete", scene);
    const [[, edit], range] = calls as [[string, { describing: string; commands: Record<string, unknown>[] }], unknown];
    expect(edit.describing).toBe("taking out a range");
    const byKind = Object.fromEntries(edit.commands.map((command) => [command.kind, command]));
    expect((byKind.markers.markers as { atMs: number }[]).map((m) => m.atMs)).toEqual([1500]);
    expect(range).toEqual(["selectExportRange", { start: 0, end: Number.POSITIVE_INFINITY }]);
  });

  it("copies a layer and a marker to the clipboard", () => {
    const scene: Scene = {
      view: { layers: [layer(0, "music", 0, 1000)], markers: [marker(0, 0)] },
      target: { kind: "items", ids: ["layer-0", "marker-0"] },
    };
    const { calls } = runIn("edit.copy", scene);
    expect(calls).toEqual([["copy", { clips: [], overlays: [], markers: [marker(0, 0)], layers: [layer(0, "music", 0, 1000)] }]]);
  });

  it("duplicates an overlay right after itself and selects the copy", () => {
    const scene: Scene = {
      view: { overlays: [overlay(0, "text", 0, 1000), overlay(1, "image", 0, 1000)] },
      target: { kind: "overlay", id: "overlay-0" },
    };
    const { calls } = runIn("edit.duplicate", scene);
    const [[, edit], select] = calls as [[string, { commands: { overlays: { id: string }[] }[] }], unknown];
    expect(edit.commands[0].overlays.map((o) => o.id)).toEqual(["overlay-0", "overlay-1", "overlay-1"]);
    expect(select).toEqual(["select", { kind: "overlay", id: "overlay-1" }]);
  });

  it("nudges a placed overlay and keeps it inside the frame", () => {
    const scene: Scene = {
      view: { overlays: [overlay(0, "image", 0, 1000, { area: { x: 0.02, y: 0.5, width: 0.3, height: 0.2 } })] },
      target: { kind: "overlay", id: "overlay-0" },
    };
    const [{ edit, key }] = edits(runIn("overlay.nudgeLeftMore", scene).calls);
    expect((edit as { overlays: { area: unknown }[] }).overlays[0].area).toEqual({ x: 0, y: 0.5, width: 0.3, height: 0.2 });
    expect(key).toBe("overlay-nudge:overlay-0");
  });

  it("does not run a command that is not available, nor an unknown one", () => {
    expect(runIn("project.undo", {}).ran).toBe(false);
    expect(runIn("no.such.command", {}).ran).toBe(false);
  });
});

describe("targets", () => {
  it.each<[string, Scene["state"], string]>([
    ["several ids are items", { selection: { kind: "items", ids: ["clip-0", "marker-0"] } }, "items"],
    ["a clip id", { selection: { kind: "overlay", id: "clip-1" } }, "clip"],
    ["a marker id", { selection: { kind: "overlay", id: "marker-0" } }, "marker"],
    ["a phrase id", { selection: { kind: "overlay", id: "phrase-1" } }, "phrase"],
    ["nothing", { selection: { kind: "none" } }, "none"],
  ])("%s", (_name, selected, kind) => {
    const context = contextOf({ state: selected, view: { markers: [marker(0, 0)] } });
    expect(context.target.kind).toBe(kind);
  });
});

describe("menus and the palette", () => {
  it("groups a clip's menu in registry order and leaves hidden commands out", () => {
    const context = contextOf({ target: { kind: "clip", id: "clip-1" }, playheadMs: 3000 });
    const groups = menuEntries(commands, "clip", context).map((g) => [
      g[0].command.group,
      g.map((e) => e.command.id).slice(0, 2),
    ]);
    expect(groups.slice(0, 7)).toEqual([
      ["edit", ["timeline.clip.split", "edit.delete"]],
      ["audio", ["timeline.clip.audio.toggleLink", "timeline.clip.audio.toggleMute"]],
      ["framing", ["timeline.clip.framing.auto", "timeline.clip.framing.fit"]],
      ["transition", ["timeline.clip.transition.cut", "timeline.clip.transition.crossfade"]],
      ["speed", ["timeline.clip.speed.0.25", "timeline.clip.speed.0.5"]],
      ["look", ["timeline.clip.look.none", "timeline.clip.look.warm"]],
      ["clipboard", ["edit.copy", "edit.cut"]],
    ]);
    const ids = menuEntries(commands, "clip", context)
      .flat()
      .map((e) => e.command.id);
    expect(ids).not.toContain("timeline.track.toggleLock");
  });

  it("offers nothing for a track menu but the track commands", () => {
    const context = contextOf({ target: { kind: "track", track: "video" } });
    const ids = menuEntries(commands, "track", context)
      .flat()
      .map((e) => e.label);
    expect(ids).toEqual(["Lock the Video track", "Fold this row"]);
  });

  it("keeps commands out of the palette that ask for it", () => {
    const ids = paletteCommands(commands, contextOf({})).map((e) => e.command.id);
    expect(ids).toContain("timeline.clip.framing.fit");
    expect(ids).not.toContain("view.commandPalette");
    expect(ids).not.toContain("overlay.nudgeLeft");
    expect(ids).not.toContain("timeline.mode.leaveCut");
  });
});
