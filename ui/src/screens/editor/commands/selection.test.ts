import { describe, expect, it } from "vitest";
import { makeDocument } from "../model/document-fixture";
import { runCommand } from "./registry";
import { EXPORT_SELECTION, exportButtonLabel, SELECTION_COMMANDS } from "./selection";
import { contextOf, hostOf, recordingEditor, type Scene } from "./test-fixture";

const [command] = SELECTION_COMMANDS;

describe("exporting the selected range", () => {
  it.each<[string, Scene, unknown]>([
    ["a saved clip with a range", {}, { state: "available" }],
    [
      "a clip made on another machine",
      { document: { capabilities: { ...makeDocument().capabilities, rerenderable: false } } },
      { state: "hidden" },
    ],
    [
      "a clip being prepared, before anything else",
      { state: { preparing: true, busy: "rendering", save: "unsaved" } },
      { state: "disabled", reason: "Available once the clip has been prepared." },
    ],
    [
      "while a render runs",
      { state: { busy: "rendering", save: "unsaved" } },
      { state: "processing", reason: "Something is already running." },
    ],
    [
      "with changes unsaved",
      { state: { save: "saving" } },
      { state: "disabled", reason: "Wait for your changes to finish saving." },
    ],
    [
      "an empty range",
      { state: { exportRange: { start: 0, end: 0 } } },
      { state: "disabled", reason: "Choose a range to export first." },
    ],
  ])("%s", (_label, scene, availability) => expect(command.when(contextOf(scene))).toEqual(availability));

  it("asks the session to export", () => {
    const editor = recordingEditor();
    expect(runCommand(SELECTION_COMMANDS, hostOf({}, editor), EXPORT_SELECTION)).toBe(true);
    expect(editor.calls).toEqual([["exportSelection"]]);
  });

  it.each([
    [false, null, "Export Selected Clip"],
    [true, null, "Exporting…"],
    [true, 0.426, "Exporting 43%"],
  ])("exporting %s at %s reads %s", (exporting, progress, label) => expect(exportButtonLabel(exporting, progress)).toBe(label));
});
