import { describe, expect, it } from "vitest";
import { overlay } from "../../model/document-fixture";
import { DEFAULT_TEXT_LOOK } from "../../model/text-overlay";
import type { Overlay } from "../../model/document-layers";
import type { TextLook } from "../../model/document-captions";
import { addLine, addPresetLine, BOX_COLOUR, hasLook, switchLook, TEXT_PRESETS } from "./text-rules";

const CLIP_MS = 20_000;
const preset = (name: string) => TEXT_PRESETS.find((each) => each.name === name)!;
const added = (edit: { kind: string; overlays?: Overlay[] }) => (edit as { overlays: Overlay[] }).overlays.at(-1)!;

describe("lines added from the Text panel", () => {
  it.each([
    ["a line inside the clip", addLine([], 5000, CLIP_MS), { start: 5000, end: 8000 }],
    ["a line at the clip's very end keeps 500 ms", addLine([], CLIP_MS, CLIP_MS), { start: 19_500, end: 20_000 }],
    ["a lower third lasts 4 s", addPresetLine([], preset("Lower third"), 1000, CLIP_MS), { start: 1000, end: 5000 }],
    [
      "a title card near the end starts earlier",
      addPresetLine([], preset("Title card"), 19_000, CLIP_MS),
      { start: 17_000, end: 20_000 },
    ],
    ["a quote in a 2 s clip covers it", addPresetLine([], preset("Quote"), 500, 2000), { start: 0, end: 2000 }],
  ])("%s", (_label, { edit, overlay: line }, range) => {
    expect(line.range).toEqual(range);
    expect(added(edit)).toEqual(line);
    expect(edit).toMatchObject({ kind: "overlays", describing: "adding text" });
  });

  it("comes after the clip's overlays with the next id, leaving them as they are", () => {
    const present = [overlay(0), overlay(1, { kind: "video" })];
    const { edit, overlay: line } = addLine(present, 0, CLIP_MS);
    expect(line).toMatchObject({ id: "overlay-2", kind: "text", text: "Say something", size: 0.06, color: "#ffffff" });
    expect((edit as { overlays: Overlay[] }).overlays.slice(0, 2)).toEqual(present);
  });

  it.each([
    ["Lower third", { text: "Name Surname · What they do", size: 0.034 }, { align: "left", background: BOX_COLOUR, bold: false }],
    ["Title card", { text: "The title", size: 0.07 }, { bold: true, uppercase: true, shadow: true, background: null }],
    ["Call to action", { text: "Follow for part two", size: 0.042 }, { background: "#ffd60a", shadow: false }],
    ["Quote", { text: "“A line worth repeating”", size: 0.05 }, { shadow: true, bold: false, typeface: "inter" }],
  ])("%s carries its words, size and look over the default look", (name, members, look) => {
    const { overlay: line } = addPresetLine([], preset(name), 0, CLIP_MS);
    expect(line).toMatchObject(members);
    expect(line.look).toMatchObject(look);
  });
});

describe("the box and shadow of a line", () => {
  const plain = addLine([overlay(0)], 0, CLIP_MS).overlay;
  const line = (look: Partial<TextLook> | null): Overlay => ({ ...plain, look: look && { ...DEFAULT_TEXT_LOOK, ...look } });
  const switched = (present: Overlay, which: "box" | "shadow", on: boolean) => {
    const edit = switchLook([overlay(0), present], present.id, which, on) as { overlays: Overlay[] };
    expect(edit.overlays[0]).toEqual(overlay(0));
    return edit.overlays[1].look;
  };

  it.each([
    ["a box switched on is half-see-through black", line(null), "box", true, { background: BOX_COLOUR }],
    [
      "a box switched on keeps a colour the line already has",
      line({ background: "#ffd60a" }),
      "box",
      true,
      { background: "#ffd60a" },
    ],
    ["a box switched off goes", line({ background: "#ffd60a" }), "box", false, { background: null }],
    ["a shadow switched on", line({ shadow: false }), "shadow", true, { shadow: true, background: null }],
  ] as const)("%s", (_label, present, which, on, look) => {
    const result = switched(present, which, on);
    expect(result).toMatchObject(look);
    expect(hasLook(result, which)).toBe(on);
  });

  it("reads a line without a look as having neither", () => {
    expect([hasLook(null, "box"), hasLook(null, "shadow")]).toEqual([false, false]);
  });
});
