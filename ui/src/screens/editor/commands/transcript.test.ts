import { describe, expect, it } from "vitest";
import { COMMANDS, labelOf, paletteCommands, runCommand } from "./registry";
import { contextOf, hostOf, pieces, recordingEditor, type Scene } from "./test-fixture";
import type { Availability, Target } from "./types";

// The fixture's words: "Hello brave world" 0–1200 ms, "again friends" 1200–2000 ms.
const word = (phrase: number, w: number): Target => ({ kind: "word", phrase, word: w });
const words = (from: [number, number], to: [number, number]): Target => ({
  kind: "words",
  from: { phrase: from[0], word: from[1] },
  to: { phrase: to[0], word: to[1] },
});

function check(id: string, scene: Scene): [string, Availability] {
  const command = COMMANDS.find((c) => c.id === id)!;
  const context = contextOf(scene);
  return [labelOf(command, context), command.when(context)];
}

describe("availability and labels in the editor", () => {
  it.each<[string, Scene, string, Availability]>([
    ["captions.toggle", {}, "Hide captions", { state: "available" }],
    [
      "captions.toggle",
      { state: { locked: ["captions"] } },
      "Hide captions",
      { state: "disabled", reason: "The Captions track is locked." },
    ],
    ["transcript.word.toggleCaption", {}, "Take out of the captions only", { state: "hidden" }],
    [
      "transcript.word.toggleCaption",
      { target: word(0, 1), state: { locked: ["captions", "video"] } },
      "Take out of the captions only",
      { state: "disabled", reason: "The Captions track is locked." },
    ],
    [
      "transcript.word.remove",
      { target: words([0, 0], [0, 1]), state: { locked: ["video"] } },
      "Remove 2 words from the video",
      { state: "disabled", reason: "The Video track is locked." },
    ],
    [
      "transcript.words.addText",
      { target: word(0, 0), state: { locked: ["text"] } },
      "Put these words on screen as text",
      { state: "disabled", reason: "The Text track is locked." },
    ],
    [
      "transcript.words.highlight",
      { target: words([0, 0], [1, 1]), state: { busy: "exporting" } },
      "Highlight 5 words",
      { state: "disabled", reason: "Waiting for the export." },
    ],
    ["transcript.word.edit", { target: words([0, 0], [0, 1]) }, "Edit caption text…", { state: "hidden" }],
    ["transcript.word.edit", { target: word(1, 0) }, "Edit caption text…", { state: "available" }],
    ["transcript.word.seek", { target: word(4, 0) }, "Jump to this word", { state: "hidden" }],
    [
      "transcript.words.addMarker",
      { target: word(0, 0), state: { locked: ["captions", "video", "text"] } },
      "Mark these words",
      { state: "available" },
    ],
  ])("%s", (id, scene, label, availability) => expect(check(id, scene)).toEqual([label, availability]));
});

describe("what they do", () => {
  it("puts a word at the clip's end on screen for 500 ms ending at the end, and selects it", () => {
    const editor = recordingEditor();
    // A clip 2000 ms long whose last word is 400 ms.
    runCommand(COMMANDS, hostOf({ clips: pieces(2000) }, editor), "transcript.words.addText", word(1, 1));
    const [[, edit], select] = editor.calls;
    expect(edit).toMatchObject({
      kind: "overlays",
      describing: "adding text",
      overlays: [{ id: "overlay-0", kind: "text", text: "friends", range: { start: 1500, end: 2000 } }],
    });
    expect(select).toEqual(["select", { kind: "overlay", id: "overlay-0" }]);
  });

  it.each<[string, Target, unknown[]]>([
    ["transcript.word.edit", word(0, 2), ["editWord", { phrase: 0, word: 2 }]],
    ["transcript.word.seek", words([1, 1], [0, 1]), ["seek", 400]],
    ["transcript.words.setRange", words([0, 1], [1, 0]), ["selectExportRange", { start: 400, end: 1600 }]],
    ["captions.toggle", { kind: "canvas" }, ["run", { kind: "captionsEnabled", enabled: false }]],
  ])("%s asks the editor", (id, target, call) => {
    const editor = recordingEditor();
    expect(runCommand(COMMANDS, hostOf({}, editor), id, target)).toBe(true);
    expect(editor.calls).toEqual([call]);
  });

  it("lists only the captions switch in the palette", () => {
    const listed = paletteCommands(COMMANDS, contextOf({ target: word(0, 0) })).map((entry) => entry.command.id);
    expect(listed).toContain("captions.toggle");
    expect(listed.filter((id) => id.startsWith("transcript."))).toEqual([]);
  });
});
