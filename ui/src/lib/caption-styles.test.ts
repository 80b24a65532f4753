import { describe, expect, it } from "vitest";
import {
  NO_BRAND,
  applyBrandToStyle,
  brandOutlineTooClose,
  type CaptionBrand,
  type CaptionStyle,
  captionStyleHint,
  captionStyleLabel,
  captionWordColour,
  type Colour,
  findCaptionStyle,
  parseColour,
  spokenWordSpacing,
  type StyleColourMember,
  styleColourHex,
} from "./caption-styles";

function styleNamed(name: string): CaptionStyle {
  const style = findCaptionStyle(name);
  if (!style) throw new Error(`There is no caption style named ${name}.`);
  return style;
}

const BLACK: Colour = [0, 0, 0, 255];
const WHITE: Colour = [255, 255, 255, 255];
const CLEAR: Colour = [0, 0, 0, 0];

describe("the caption style table", () => {
  it.each<[string, string, string | null]>([
    ["bold_social", "Bold social", "Large, outlined, word highlighting"],
    ["spotlight", "Spotlight", "The spoken word on a red block"],
    ["fancy", "fancy", null],
  ])("%s is shown as %j with the hint %j", (name, label, hint) => {
    expect(captionStyleLabel(name)).toBe(label);
    expect(captionStyleHint(name)).toBe(hint);
  });

  it.each([["fancy"], [""], [null], [undefined]])("finds no style for %j", (name) => {
    expect(findCaptionStyle(name)).toBeNull();
  });

  it.each<[string, StyleColourMember, string]>([
    ["spotlight", "highlightColor", "#e2242c"],
    ["spotlight", "textColor", "#ffffff"],
    ["karaoke", "highlightColor", "#4ade80"],
    ["contrast", "textColor", "#111111"],
    ["warm", "outlineColor", "#291400"],
    ["fancy", "highlightColor", "#ffffff"],
  ])("the %s %s is %s", (name, member, hex) => {
    expect(styleColourHex(name, member)).toBe(hex);
  });
});

describe("brand colours", () => {
  it.each<[string | null, Colour | null]>([
    [" #A1b2C3 ", [161, 178, 195, 255]],
    ["a1b2c3", [161, 178, 195, 255]],
    ["#abc", null],
    ["abc", null],
    ["##a1b2c3", null],
    ["#12345g", null],
    ["red", null],
    ["#a1b2c3ff", null],
    [null, null],
  ])("%j parses to %j", (text, colour) => {
    expect(parseColour(text)).toEqual(colour);
  });

  it.each<[string, string | null, string | null, boolean]>([
    ["an outline close in tone to the text", "#ffffff", "#eeeeee", true],
    ["an outline close to white when the text is left to the template", null, "#f0f0f0", true],
    ["a dark outline under white text", "#ffffff", "#000000", false],
    ["no outline", "#ffffff", null, false],
    ["an outline that is no colour", "#ffffff", "#eee", false],
  ])("%s", (_case, text, outline, tooClose) => {
    expect(brandOutlineTooClose({ text, outline })).toBe(tooClose);
  });
});

describe("a brand laid over a style", () => {
  it.each<[string, string, Partial<CaptionBrand>, Partial<CaptionStyle>]>([
    [
      "a bright brand box turns the white spoken word black",
      "spotlight",
      { highlight: "#FFD60A" },
      { highlightBox: [255, 214, 10, 255], highlightColor: BLACK },
    ],
    [
      "a dark brand box keeps the white spoken word",
      "spotlight",
      { highlight: "#1e3a8a" },
      { highlightBox: [30, 58, 138, 255], highlightColor: WHITE },
    ],
    [
      "without a box the brand colours the spoken word",
      "karaoke",
      { highlight: "#ff0000" },
      { highlightColor: [255, 0, 0, 255], highlightBox: CLEAR },
    ],
    [
      "a highlight that is no colour changes nothing",
      "spotlight",
      { highlight: "#abc" },
      { highlightBox: [226, 36, 44, 255], highlightColor: WHITE },
    ],
    [
      "an outline too close to the text is refused",
      "bold_social",
      { text: "#ffffff", outline: "#eeeeee" },
      { textColor: WHITE, outlineColor: BLACK },
    ],
    ["an outline far from the text is taken", "bold_social", { outline: "#1e3a8a" }, { outlineColor: [30, 58, 138, 255] }],
    ["an outline is judged against the style's own text", "contrast", { outline: "#ffffff" }, { outlineColor: WHITE }],
    ["the brand text replaces the style's", "neon", { text: " #000000 " }, { textColor: BLACK }],
    ["a brand turns capitals on", "clean", { uppercase: true }, { uppercase: true }],
    ["a brand never turns capitals off", "bold_social", { uppercase: false }, { uppercase: true }],
    ["a scale above the bounds stops at 1.4", "bold_social", { scale: 2 }, { fontSize: expect.closeTo(0.052 * 1.4, 12) }],
    ["a scale below the bounds stops at 0.7", "bold_social", { scale: 0.5 }, { fontSize: expect.closeTo(0.052 * 0.7, 12) }],
    ["a scale within the bounds is taken", "subtitle", { scale: 1.2 }, { fontSize: expect.closeTo(0.032 * 1.2, 12) }],
  ])("%s", (_case, name, brand, expected) => {
    expect(applyBrandToStyle(styleNamed(name), { ...NO_BRAND, ...brand })).toMatchObject(expected);
  });

  it("leaves every member a brand does not reach as the style has it", () => {
    const spotlight = styleNamed("spotlight");
    const branded = applyBrandToStyle(spotlight, {
      highlight: "#123456",
      text: "#fefefe",
      outline: "#000000",
      uppercase: true,
      scale: 1.1,
    });
    const { textColor, highlightColor, highlightBox, outlineColor, uppercase, fontSize, ...untouched } = branded;
    expect(untouched).toEqual({
      name: "spotlight",
      outlineWidth: 0,
      backgroundPadding: 0.35,
      placement: "lower_third",
      backgroundColor: CLEAR,
      fontWeight: "black",
      upcomingColor: [214, 214, 214, 255],
      shadowColor: [0, 0, 0, 45],
      shadowOffset: 0.03,
      highlightScale: 1,
    });
  });

  it("picks black for a spoken word exactly halfway in tone between black and white", () => {
    // #1e99a2 is as far in tone from black as from white; a grey word on it is too close to keep.
    const greyOnBox: CaptionStyle = { ...styleNamed("spotlight"), highlightColor: [128, 128, 128, 255] };
    expect(applyBrandToStyle(greyOnBox, { ...NO_BRAND, highlight: "#1e99a2" }).highlightColor).toEqual(BLACK);
  });
});

describe("the colour of each word", () => {
  it.each<[string, string, number, number | null, Colour]>([
    ["before the spoken word", "spotlight", 0, 1, WHITE],
    ["the spoken word", "karaoke", 1, 1, [74, 222, 128, 255]],
    ["after the spoken word, in the style's own colour for it", "spotlight", 2, 1, [214, 214, 214, 255]],
    ["after the spoken word, in the text colour when the style has none for it", "karaoke", 2, 1, WHITE],
    ["while no word is spoken", "karaoke", 1, null, WHITE],
  ])("%s (%s)", (_case, name, index, spoken, colour) => {
    expect(captionWordColour(styleNamed(name), index, spoken)).toEqual(colour);
  });
});

describe("room for an enlarged spoken word", () => {
  it.each<[string, CaptionStyle, number[], number[] | null]>([
    ["a style that does not enlarge needs none", styleNamed("spotlight"), [100, 50, 80], null],
    // Reach 0.12 x 20 = 2.4 px of box each side; each word grows by (width + 4.8) x 0.1.
    [
      "a boxed word reaches as far as its box",
      { ...styleNamed("spotlight"), highlightScale: 1.2 },
      [100, 50, 80],
      [15.96, 13.96],
    ],
    // Reach 0.14 x 20 = 2.8 px of outline each side; each word grows by (width + 5.6) x 0.25.
    ["an outlined word reaches as far as its outline", { ...styleNamed("bold_social"), highlightScale: 1.5 }, [40, 60], [27.8]],
    [
      "a bare word reaches no further than itself",
      { ...styleNamed("bold_social"), outlineColor: CLEAR, highlightScale: 2 },
      [10, 30],
      [20],
    ],
    ["a single word has no gaps to widen", { ...styleNamed("bold_social"), highlightScale: 1.5 }, [40], []],
  ])("%s", (_case, style, widths, gaps) => {
    const spacing = spokenWordSpacing(widths, style, 20);
    if (gaps === null) expect(spacing).toBeNull();
    else expect(spacing).toEqual(gaps.map((gap) => expect.closeTo(gap, 9)));
  });
});
