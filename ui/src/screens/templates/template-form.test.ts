import { describe, expect, it } from "vitest";
import {
  DECIDED_OPTIONS,
  duplicateOf,
  emptyGallery,
  formFromTemplate,
  tabCount,
  templateFields,
  toggleChoice,
  togglePlatform,
} from "./template-form";

const BUILT_IN = {
  id: "podcast-highlights",
  name: "Podcast Highlights",
  description: "The moments worth pulling out of a long conversation.",
  category: "podcast",
  platforms: ["Shorts", "Reels", "LinkedIn"],
  caption_style: "clean",
  built_in: true,
  options: {
    slug: "podcast-highlights",
    preset: "podcast",
    caption_style: "clean",
    captions: true,
    pace: "natural",
    clip_length: "medium",
    aspect_ratios: ["9:16", "1:1"],
    layout: "active_speaker",
    subject_tracking: true,
  },
};

describe("the template form", () => {
  it("sends exactly the nineteen fields, with null for what it leaves to the project form", () => {
    const fields = templateFields(formFromTemplate(BUILT_IN));
    expect(Object.keys(fields)).toEqual(["name", "description", "category", "platforms", ...DECIDED_OPTIONS, "brand_kit_id"]);
    expect(fields).toMatchObject({
      preset: "podcast",
      aspect_ratios: ["9:16", "1:1"],
      clip_count: null,
      pin_first_speaker: null,
      translate: null,
      brand_kit_id: null,
    });
  });

  it.each([
    [undefined, { name: "", description: null, category: "social", platforms: [], preset: null, captions: null }],
    [
      { name: "N", description: "", options: { captions: false, clip_count: 3 } },
      { description: "", captions: false, clip_count: 3 },
    ],
    [{ options: { clip_count: 2.5, captions: "yes", preset: 4 } }, { clip_count: null, captions: null, preset: null }],
    [
      { brand_kit_id: 7, options: "broken" },
      { brand_kit_id: 7, layout: null },
    ],
  ])("reads %j", (template, expected) => {
    expect(formFromTemplate(template)).toMatchObject(expected);
  });

  it("sends an emptied description as null and platforms never as null", () => {
    const form = { ...formFromTemplate(), name: "Mine", description: "" };
    expect(templateFields(form)).toMatchObject({ description: null, platforms: [] });
  });

  it.each([
    [null, "9:16", ["9:16"]],
    [["9:16"], "1:1", ["9:16", "1:1"]],
    [["9:16", "1:1"], "9:16", ["1:1"]],
    [["9:16"], "9:16", null],
  ])("toggles %j with %s", (chosen, value, expected) => {
    expect(toggleChoice(chosen, value)).toEqual(expected);
  });

  it("keeps platforms an empty list when the last one is untoggled", () => {
    expect(togglePlatform(["X"], "X")).toEqual([]);
    expect(togglePlatform([], "X")).toEqual(["X"]);
  });

  it("names a duplicate as a copy, and saves it as a new template", () => {
    const copy = duplicateOf(BUILT_IN);
    expect(copy.name).toBe("Podcast Highlights (copy)");
    expect(formFromTemplate(copy)).toMatchObject({
      name: "Podcast Highlights (copy)",
      category: "podcast",
      clip_length: "medium",
    });
  });
});

describe("the gallery", () => {
  it.each([
    [{ all: 8, social: 2 }, "social", 2],
    [{ all: 8, social: 2 }, "education", 0],
    [null, "all", 0],
    [{ all: "8" }, "all", 0],
  ])("counts %j under %s", (counts, tab, expected) => {
    expect(tabCount(counts, tab)).toBe(expected);
  });

  it.each([
    ["", "all", { title: "No templates yet", text: "No templates in this category yet.", clearable: false }],
    ["", "gaming", { title: "Nothing matches", text: "No templates in this category yet.", clearable: true }],
    ["  talk ", "all", { title: "Nothing matches", text: "No template matches “talk”.", clearable: true }],
    ["   ", "all", { title: "No templates yet", text: "No templates in this category yet.", clearable: false }],
  ])("with the query %j in %s", (query, category, expected) => {
    expect(emptyGallery(query, category)).toEqual(expected);
  });
});
