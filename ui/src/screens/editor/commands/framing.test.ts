import { describe, expect, it } from "vitest";
import type { ClipDocument, ManualFraming } from "../model/document";
import { makeDocument, sequenceEntry, SPAN } from "../model/document-fixture";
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
