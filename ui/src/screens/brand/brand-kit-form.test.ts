import { describe, expect, it } from "vitest";
import {
  colourFallback,
  deleteKitText,
  kitCardLine,
  kitFields,
  kitForm,
  outlineTooClose,
  PREVIEW_HEIGHT,
  watermarkBox,
} from "./brand-kit-form";

describe("the kit form", () => {
  it("sends a colour or style left to the style as empty text", () => {
    const fields = kitFields({ ...kitForm(null, false), highlight: "#ff00ff" });
    expect(fields).toMatchObject({ name: "My brand", highlight: "#ff00ff", text: "", outline: "", caption_style: "" });
    expect(Object.keys(fields)).toHaveLength(17);
  });

  it.each([
    [null, true, true],
    [null, false, false],
    [{ name: "Old", is_default: true }, false, true],
    [{ name: "Old" }, true, false],
  ])("starts %j with Default on only for the first kit", (kit, first, expected) => {
    expect(kitForm(kit, first).is_default).toBe(expected);
  });

  it("reads a kit's own values and the defaults for the rest", () => {
    expect(kitForm({ name: "S", scale: 1.2, music_gain: -10, uppercase: null }, false)).toMatchObject({
      name: "S",
      scale: 1.2,
      music_gain: -10,
      uppercase: false,
      logo_corner: "top_right",
      logo_scale: 0.12,
      hook_seconds: 2,
    });
  });
});

describe("the kit card", () => {
  it.each([
    [
      { logo_url: "asset://x", logo_corner: "top_right", has_music: true, music_gain: -18, hook_card: true, projects_count: 2 },
      "Watermark top right · Music bed at -18 dB · Hook card · 2 projects",
    ],
    [{ logo_url: null, has_music: false, projects_count: 0 }, "No watermark · No music bed"],
    [
      { logo_url: "x", logo_corner: "middle", has_music: false, projects_count: 1 },
      "Watermark middle · No music bed · 1 project",
    ],
  ])("reads %j", (kit, line) => {
    expect(kitCardLine(kit)).toBe(line);
  });

  it.each([
    [0, "Nothing has used it yet, so nothing changes."],
    [1, "1 project ran under it. They keep the look they were made with — only the kit goes."],
    [3, "3 projects ran under it. They keep the look they were made with — only the kit goes."],
  ])("asks before deleting a kit %i projects used", (count, text) => {
    expect(deleteKitText(count)).toBe(text);
  });
});

describe("the kit preview", () => {
  it.each([
    ["highlight", "karaoke", "#4ade80"],
    ["highlight", "spotlight", "#e2242c"], // a style that boxes its spoken word shows the box
    ["text", "neon", "#22d3ee"],
    ["outline", "warm", "#291400"],
    ["outline", null, "#ffffff"],
  ] as const)("shows the %s of %s while the field is left to the style", (field, style, colour) => {
    expect(colourFallback(field, style)).toBe(colour);
  });

  it.each([
    [{ text: "#ffffff", outline: "#ffffff" }, true],
    [{ text: null, outline: "#fefefe" }, true],
    [{ text: "#ffffff", outline: "#000000" }, false],
    [{ text: "#ffffff", outline: null }, false],
  ])("warns of an outline too close to its text: %j", (form, warned) => {
    expect(outlineTooClose(form)).toBe(warned);
  });

  it.each([
    ["top_left", { top: 0.08 * PREVIEW_HEIGHT + 7.6, left: 0.05 * 190 + 7.6 }],
    ["top_right", { top: 0.08 * PREVIEW_HEIGHT + 7.6, right: 0.12 * 190 + 7.6 }],
    ["bottom_left", { bottom: 0.18 * PREVIEW_HEIGHT + 7.6, left: 0.05 * 190 + 7.6 }],
    ["bottom_right", { bottom: 0.18 * PREVIEW_HEIGHT + 7.6, right: 0.12 * 190 + 7.6 }],
  ])("places the watermark in the %s corner", (corner, place) => {
    const box = watermarkBox(corner, 0.12);
    expect(box.width).toBeCloseTo(22.8);
    for (const [side, at] of Object.entries(place)) expect(box[side as keyof typeof box]).toBeCloseTo(at);
    expect(Object.keys(box)).toHaveLength(3);
  });
});
