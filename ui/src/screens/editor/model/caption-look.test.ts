import { describe, expect, it } from "vitest";
import { type CaptionStyle, type Colour, findCaptionStyle } from "@/lib/caption-styles";
import { mergeLook } from "./caption-look";
import type { CaptionLook } from "./document-captions";
import { EMPTY_LOOK } from "../canvas/test-captions";

function styleNamed(name: string): CaptionStyle {
  const style = findCaptionStyle(name);
  if (!style) throw new Error(`There is no caption style named ${name}.`);
  return style;
}

const CLEAR: Colour = [0, 0, 0, 0];
const UNPADDED = { ...styleNamed("bold_social"), backgroundPadding: 0 };

describe("a caption look over a template", () => {
  it("leaves the template as it is when the look is empty", () => {
    expect(mergeLook(styleNamed("spotlight"), EMPTY_LOOK)).toEqual(styleNamed("spotlight"));
  });

  it.each<[string, CaptionStyle, Partial<CaptionLook>, Partial<CaptionStyle>]>([
    [
      "outline none draws no outline",
      styleNamed("bold_social"),
      { outlineColor: "none" },
      { outlineColor: CLEAR, outlineWidth: 0.14 },
    ],
    [
      "a red outline over a template without one is 0.12 wide",
      styleNamed("spotlight"),
      { outlineColor: "#ff0000" },
      { outlineColor: [255, 0, 0, 255], outlineWidth: 0.12 },
    ],
    [
      "the same with a width of 0 draws none",
      styleNamed("spotlight"),
      { outlineColor: "#ff0000", outlineWidth: 0 },
      { outlineColor: CLEAR, outlineWidth: 0 },
    ],
    [
      "a width of 0 alone takes the template's outline away",
      styleNamed("bold_social"),
      { outlineWidth: 0 },
      { outlineColor: CLEAR, outlineWidth: 0 },
    ],
    [
      "an outline width past its bounds is held at 0.3",
      styleNamed("bold_social"),
      { outlineWidth: 0.5 },
      { outlineColor: [0, 0, 0, 255], outlineWidth: 0.3 },
    ],
    [
      "a shadow over a template without one drops 0.04",
      styleNamed("bold_social"),
      { shadowColor: "#000000" },
      { shadowColor: [0, 0, 0, 255], shadowOffset: 0.04 },
    ],
    [
      "a shadow drop of 0.2 is held at 0.15",
      styleNamed("bold_social"),
      { shadowColor: "#000000", shadowOffset: 0.2 },
      { shadowOffset: 0.15 },
    ],
    [
      "upcoming none draws the words after in the text colour",
      styleNamed("spotlight"),
      { upcomingColor: "none" },
      { upcomingColor: null },
    ],
    ["no upcoming colour keeps the template's", styleNamed("spotlight"), {}, { upcomingColor: [214, 214, 214, 255] }],
    ["scale 3 draws at twice the size", styleNamed("bold_social"), { scale: 3 }, { fontSize: 0.104 }],
    ["scale 0.1 draws at half", styleNamed("bold_social"), { scale: 0.1 }, { fontSize: 0.026 }],
    ["a spoken-word scale of 2 is held at 1.3", styleNamed("karaoke"), { highlightScale: 2 }, { highlightScale: 1.3 }],
    [
      "a highlight over a style that boxes its spoken word colours the box, the word keeping its colour",
      styleNamed("spotlight"),
      { highlightColor: "#1d4ed8" },
      { highlightBox: [29, 78, 216, 255], highlightColor: [255, 255, 255, 255] },
    ],
    [
      "and the word turns black or white where its own colour would not stand out on that box",
      styleNamed("spotlight"),
      { highlightColor: "#f0f0f0" },
      { highlightBox: [240, 240, 240, 255], highlightColor: [0, 0, 0, 255] },
    ],
    [
      "an outline in the text's own tone is not taken",
      styleNamed("bold_social"),
      { textColor: "#ffffff", outlineColor: "#fafafa" },
      { outlineColor: styleNamed("bold_social").outlineColor },
    ],
    [
      "a colour with spaces and mixed case reads",
      styleNamed("karaoke"),
      { textColor: " #A0b1C2 " },
      { textColor: [160, 177, 194, 255] },
    ],
    [
      "three digits read as no colour",
      styleNamed("karaoke"),
      { textColor: "#abc", highlightColor: "red" },
      { textColor: [255, 255, 255, 255], highlightColor: [74, 222, 128, 255] },
    ],
    [
      "a background over a template padded 0 is padded 0.35",
      UNPADDED,
      { backgroundColor: "#101010" },
      { backgroundColor: [16, 16, 16, 255], backgroundPadding: 0.35 },
    ],
    ["a template's own padding stays", styleNamed("boxed"), { backgroundColor: "#101010" }, { backgroundPadding: 0.5 }],
    [
      "background none leaves the padding at 0",
      UNPADDED,
      { backgroundColor: "none" },
      { backgroundColor: CLEAR, backgroundPadding: 0 },
    ],
    ["the spoken-word box turned off", styleNamed("spotlight"), { highlightBox: "none" }, { highlightBox: CLEAR }],
    [
      "capitals and weight from the look",
      styleNamed("bold_social"),
      { uppercase: false, fontWeight: "black" },
      { uppercase: false, fontWeight: "black" },
    ],
    ["a weight it does not know keeps the template's", styleNamed("spotlight"), { fontWeight: "heavy" }, { fontWeight: "black" }],
  ])("%s", (_case, template, change, expected) => {
    expect(mergeLook(template, { ...EMPTY_LOOK, ...change })).toMatchObject(expected);
  });
});
