import { describe, expect, it } from "vitest";
import type { ClipDocument } from "../model/document";
import type { ManualFraming } from "../model/document-frame";
import { followSection, makeDocument, sequenceEntry, SPAN } from "../model/document-fixture";
import { IDLE_FOLLOW } from "../session/follow-flow";
import { FRAMING_COMMANDS } from "./framing";
import { labelOf } from "./registry";
import { contextOf, recordingEditor, type Scene } from "./test-fixture";
import type { Availability } from "./types";

const byId = (id: string) => FRAMING_COMMANDS.find((c) => c.id === id)!;
const base = makeDocument();
const manual: ManualFraming = {
  zoom: 1,
  automatic: "active_speaker",
  keyframes: [{ sourceMs: 12_000, x: 0.5, y: 0.5, punch: 1 }],
};
const withFrame = (frame: Partial<ClipDocument["frame"]>): Partial<ClipDocument> => ({ frame: { ...base.frame, ...frame } });
const boxed = sequenceEntry("clip-0", SPAN, {
  framing: { kind: "layout", layout: "grid", frame: null, boxes: [{ x: 0.3, y: 0.5, zoom: 1 }] },
});
const filler = { path: "/v.mp4", fromMs: 0, name: "v", url: null, proxyUrl: null, durationMs: 1 };
const fitted = sequenceEntry("clip-0", SPAN, { framing: { kind: "fit" } });

const available: Availability = { state: "available" };
const refused = (reason: string): Availability => ({ state: "disabled", reason });

describe("when the framing commands can run", () => {
  it.each<[string, string, Scene, Availability]>([
    [
      "a layout while exporting",
      "framing.layout.grid",
      { state: { busy: "exporting" } },
      { state: "processing", reason: "Waiting for the export." },
    ],
    ["a layout", "framing.layout.letterbox", {}, available],
    [
      "by hand on an unmeasured recording",
      "framing.byHand",
      { document: { source: { ...base.source, height: 0 } } },
      refused("The recording has not been measured yet."),
    ],
    [
      "by hand over a fitted cut",
      "framing.byHand",
      { clips: [fitted], document: { sequence: [fitted] } },
      refused("The cut at the playhead is fitted whole, so there is no box to place."),
    ],
    [
      "turning it off over a fitted cut",
      "framing.byHand",
      { clips: [fitted], document: { sequence: [fitted] }, state: { reframing: true } },
      available,
    ],
    ["stopping when it is off", "framing.finish", {}, { state: "hidden" }],
    ["panning when it is off", "framing.panLeft", {}, { state: "hidden" }],
    [
      "panning a grid's panes",
      "framing.panLeft",
      { document: withFrame({ layout: "grid" }), state: { reframing: true } },
      { state: "hidden" },
    ],
    ["panning by hand", "framing.panLeft", { state: { reframing: true } }, available],
    [
      "keeping a pane each over a video below",
      "framing.keepHere",
      {
        document: withFrame({
          layout: "split_screen",
          filler: { path: "/v.mp4", fromMs: 0, name: "v", url: null, proxyUrl: null, durationMs: 1 },
        }),
      },
      refused("Holding it still would drop the video below."),
    ],
    [
      "keeping a fitted cut",
      "framing.keepHere",
      { clips: [fitted], document: { sequence: [fitted] } },
      refused("The cut at the playhead is fitted on its own. Set it to Tracked to frame it with the clip."),
    ],
    ["handing back what the engine frames", "framing.restore", {}, refused("The engine is framing this clip already.")],
    ["handing back a hand framing", "framing.restore", { document: withFrame({ manual }) }, available],
    ["handing back a cut's boxes", "framing.restore", { clips: [boxed], document: { sequence: [boxed] } }, available],
    ["taking away a video below there is not", "framing.filler.remove", {}, { state: "hidden" }],
    ["the tracker on while the engine tracks", "framing.tracker.on", {}, refused("The engine is tracking already.")],
    [
      "the tracker on over a still layout",
      "framing.tracker.on",
      { document: withFrame({ layout: "letterbox" }) },
      refused("This layout holds still, so there is nothing to track."),
    ],
    ["the tracker on over a hand framing", "framing.tracker.on", { document: withFrame({ manual }) }, available],
    ["the tracker off", "framing.tracker.off", {}, available],
    [
      "the tracker off at one position",
      "framing.tracker.off",
      { document: withFrame({ manual }) },
      refused("It is held still already."),
    ],
    [
      "the tracker off over a still layout",
      "framing.tracker.off",
      { document: withFrame({ layout: "letterbox" }) },
      refused("It is held still already."),
    ],
    [
      "the tracker off over a video below",
      "framing.tracker.off",
      { document: withFrame({ layout: "split_screen", filler }) },
      refused("Holding it still would drop the video below."),
    ],
  ])("%s", (_label, id, scene, availability) => expect(byId(id).when(contextOf(scene))).toEqual(availability));

  it.each<[string, Scene, boolean]>([
    ["the engine's layout", {}, true],
    ["another layout", { document: withFrame({ layout: "grid" }) }, false],
    ["a hand framing", { document: withFrame({ manual }) }, false],
  ])("the layout command is checked for %s", (_label, scene, checked) =>
    expect(byId("framing.layout.active_speaker").checked!(contextOf(scene))).toBe(checked),
  );
});

describe("what the framing commands do", () => {
  it("keeps the engine's framing at the playhead as the first position", () => {
    const editor = recordingEditor();
    byId("framing.keepHere").run(editor, contextOf({ playheadMs: 3_000 }));
    // The engine's window is 0.31640625 wide from 0.3 across, all of the height.
    expect(editor.calls).toEqual([
      [
        "run",
        {
          kind: "framing",
          describing: "framing by hand",
          framing: {
            zoom: 1,
            automatic: "active_speaker",
            keyframes: [{ sourceMs: 13_000, x: 0.3 + 0.31640625 / 2, y: 0.5, punch: 1 }],
          },
        },
      ],
    ]);
  });

  it("hands a cut's boxes back to the engine, leaving the clip's hand framing alone", () => {
    const editor = recordingEditor();
    const context = contextOf({ clips: [boxed], document: { sequence: [boxed], ...withFrame({ manual }) } });
    expect(labelOf(byId("framing.restore"), context)).toBe("Let the engine frame this cut again");
    byId("framing.restore").run(editor, context);
    expect(editor.calls).toEqual([
      ["setReframing", false],
      [
        "run",
        {
          kind: "sequence",
          describing: "handing a cut’s framing back",
          clips: [{ ...boxed, framing: { kind: "layout", layout: "grid", frame: null } }],
        },
      ],
    ]);
  });

  it("holds the window shown at the playhead still, dropping the other positions", () => {
    const editor = recordingEditor();
    const moving = { ...manual, keyframes: [12_000, 20_000].map((sourceMs) => ({ sourceMs, x: 0.4, y: 0.5, punch: 1 })) };
    byId("framing.tracker.off").run(editor, contextOf({ playheadMs: 5_000, document: withFrame({ manual: moving }) }));
    expect(editor.calls).toEqual([
      [
        "run",
        {
          kind: "framing",
          describing: "holding the framing still",
          framing: { ...moving, keyframes: [{ sourceMs: 15_000, x: 0.4, y: 0.5, punch: 1 }] },
        },
      ],
    ]);
  });

  it("merges a held pan key into one step", () => {
    const editor = recordingEditor();
    byId("framing.panRight").run(editor, contextOf({ state: { reframing: true } }));
    expect(editor.calls[0][2]).toBe("framing-pan");
  });
});

describe("the box and pane commands", () => {
  const box = (x: number) => ({ x, y: 0.5, zoom: 2 });
  const cutWith = (layout: string, count: number) =>
    sequenceEntry("clip-0", SPAN, {
      framing: { kind: "layout", layout, frame: null, boxes: [0.2, 0.4, 0.6, 0.8].slice(0, count).map(box) },
    });
  const onCut = (cut: ReturnType<typeof cutWith>, scene: Scene = {}): Scene => ({
    ...scene,
    clips: [cut],
    document: { sequence: [cut], ...scene.document },
  });
  const grid = (count: number, scene: Scene = {}) => onCut(cutWith("grid", count), scene);
  const filled = sequenceEntry("clip-0", SPAN, { framing: { kind: "fill", x: 0.4, y: 0.5 } });
  const byHand = { state: { reframing: true } };
  const hidden: Availability = { state: "hidden" };

  it.each<[string, string, Scene, Availability]>([
    ["adding a box when not framing by hand", "framing.box.add", grid(2), hidden],
    ["adding a box", "framing.box.add", grid(2, byHand), available],
    ["adding a fifth box", "framing.box.add", grid(4, byHand), refused("Four boxes is as many as a layout draws.")],
    [
      "adding a box to a pane each over a video below",
      "framing.box.add",
      onCut(cutWith("split_screen", 1), { ...byHand, document: withFrame({ filler }) }),
      refused("A pane each over the video below has one box. Take the video away to add another."),
    ],
    ["adding a box to a filled cut", "framing.box.add", onCut(filled, byHand), hidden],
    ["adding a box to the speaker's window", "framing.box.add", byHand, hidden],
    ["removing the last box", "framing.box.remove.1", grid(1, byHand), refused("A cut keeps at least one box.")],
    ["removing a box there is not", "framing.box.remove.3", grid(2, byHand), hidden],
    ["removing a box", "framing.box.remove.2", grid(2, byHand), available],
    ["cropping a pane while framing by hand", "framing.pane.cropAt.1", grid(2, byHand), refused("Stop framing by hand first.")],
    [
      "cropping a pane while cropping a picture",
      "framing.pane.cropAt.1",
      grid(2, { state: { cropping: "overlay-0" } }),
      refused("Finish cropping the picture first."),
    ],
    [
      "cropping a pane while choosing what to follow",
      "framing.pane.cropAt.1",
      grid(2, { state: { subjectFollow: { ...IDLE_FOLLOW, mode: "choosing" } } }),
      refused("Finish choosing what to follow first."),
    ],
    [
      "cropping a pane of a clip that follows a pin",
      "framing.pane.crop",
      { document: { follow: followSection() } },
      refused("This clip follows what you pinned, so there is no pane to crop."),
    ],
    [
      "cropping a pane of a clip framed by hand",
      "framing.pane.crop",
      { document: withFrame({ manual }) },
      refused("This clip is framed by hand as one window, so there is no pane to crop."),
    ],
    [
      "cropping a pane of a fitted cut",
      "framing.pane.crop",
      { clips: [fitted], document: { sequence: [fitted] } },
      refused("The cut at the playhead is fitted whole, so there is no box to place."),
    ],
    [
      "cropping a pane of a blurred clip",
      "framing.pane.crop",
      { document: withFrame({ layout: "blurred_background" }) },
      refused("The cut at the playhead shows the whole picture, so there is no box to place."),
    ],
    ["cropping the speaker's one window", "framing.pane.crop", {}, available],
    ["cropping what Fill keeps", "framing.pane.crop", onCut(filled), available],
    ["cropping this pane with none chosen", "framing.pane.crop", grid(2), hidden],
    ["cropping the chosen pane", "framing.pane.crop", grid(2, { state: { chosenPane: 2 } }), available],
    ["cropping a pane past the last", "framing.pane.cropAt.3", grid(2), hidden],
    ["cropping the one pane by its number", "framing.pane.cropAt.1", grid(1), available],
    ["swapping two panes", "framing.pane.swap", grid(2), available],
    ["swapping one of three panes at once", "framing.pane.swap", grid(3), hidden],
    ["swapping the chosen pane with another", "framing.pane.swapWith.3", grid(3, { state: { chosenPane: 1 } }), available],
    ["swapping the chosen pane with itself", "framing.pane.swapWith.1", grid(3, { state: { chosenPane: 1 } }), hidden],
    ["swapping with none chosen", "framing.pane.swapWith.2", grid(3), hidden],
    ["letting go with none chosen", "framing.pane.clear", grid(2), hidden],
    ["letting go of the chosen pane", "framing.pane.clear", grid(2, { state: { chosenPane: 1 } }), available],
  ])("%s", (_label, id, scene, availability) => expect(byId(id).when(contextOf(scene))).toEqual(availability));

  it.each<[string, string, Scene, ReturnType<typeof box>[], string]>([
    [
      "adds a box in the middle",
      "framing.box.add",
      grid(2, byHand),
      [box(0.2), box(0.4), { x: 0.5, y: 0.5, zoom: 1 }],
      "adding a box",
    ],
    ["removes the box asked", "framing.box.remove.1", grid(3, byHand), [box(0.4), box(0.6)], "removing a box"],
    ["swaps two panes", "framing.pane.swap", grid(2), [box(0.4), box(0.2)], "swapping panes"],
    [
      "swaps the chosen pane with another",
      "framing.pane.swapWith.3",
      grid(3, { state: { chosenPane: 1 } }),
      [box(0.6), box(0.4), box(0.2)],
      "swapping panes",
    ],
  ])("%s as one step", (_label, id, scene, boxes, describing) => {
    const editor = recordingEditor();
    byId(id).run(editor, contextOf(scene));
    expect(editor.calls).toEqual([
      [
        "run",
        {
          kind: "sequence",
          describing,
          clips: [{ ...scene.clips![0], framing: { kind: "layout", layout: "grid", frame: null, boxes } }],
        },
      ],
    ]);
  });

  it.each<[string, string, Scene, [string, ...unknown[]]]>([
    ["opens the crop of the pane asked", "framing.pane.cropAt.2", grid(2), ["cropPane", 2]],
    ["opens the crop of the chosen pane", "framing.pane.crop", grid(3, { state: { chosenPane: 3 } }), ["cropPane", 3]],
    ["opens what Fill keeps in view", "framing.pane.crop", onCut(filled), ["cropPane", 1]],
    ["lets go of the chosen pane", "framing.pane.clear", grid(2, { state: { chosenPane: 1 } }), ["choosePane", null]],
  ])("%s", (_label, id, scene, call) => {
    const editor = recordingEditor();
    byId(id).run(editor, contextOf(scene));
    expect(editor.calls).toEqual([call]);
  });
});
