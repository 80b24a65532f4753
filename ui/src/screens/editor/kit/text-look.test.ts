import { describe, expect, it } from "vitest";
import type { TextLook } from "../model/document-captions";
import type { Measure } from "./caption-layer";
import { textBlock, textLines, textLookStyle } from "./text-look";
import { DEFAULT_TEXT_LOOK, newTextOverlay } from "../model/text-overlay";

const look = (change: Partial<TextLook> = {}): TextLook => ({ ...DEFAULT_TEXT_LOOK, ...change });
const outlinedIn = (css: string) =>
  [`0.05em 0 0 ${css}`, `-0.05em 0 0 ${css}`, `0 0.05em 0 ${css}`, `0 -0.05em 0 ${css}`].join(", ");
const BLACK_OUTLINE = outlinedIn("rgba(0, 0, 0, 1)");
const WHITE_OUTLINE = outlinedIn("rgba(255, 255, 255, 1)");

describe("a text overlay's outline and colour", () => {
  it.each<[string, string | null, Partial<TextLook>, string, string]>([
    ["white text with no outline set is outlined in black", "#ffffff", {}, "rgba(255, 255, 255, 1)", BLACK_OUTLINE],
    ["dark blue text is outlined in white", "#1e3a8a", {}, "rgba(30, 58, 138, 1)", WHITE_OUTLINE],
    ["a tone of one half counts as light", "#808080", {}, "rgba(128, 128, 128, 1)", BLACK_OUTLINE],
    ["just below one half counts as dark", "#7f7f7f", {}, "rgba(127, 127, 127, 1)", WHITE_OUTLINE],
    ["no colour means white", null, {}, "rgba(255, 255, 255, 1)", BLACK_OUTLINE],
    ["an outline of its own", "#ffffff", { outline: "#ff0000" }, "rgba(255, 255, 255, 1)", outlinedIn("rgba(255, 0, 0, 1)")],
    ["outline none draws none", "#ffffff", { outline: "none" }, "rgba(255, 255, 255, 1)", "none"],
    [
      "an outline that is no colour falls back to the automatic one",
      "#000000",
      { outline: "red" },
      "rgba(0, 0, 0, 1)",
      WHITE_OUTLINE,
    ],
    ["a colour that is not one draws white, outlined as light", "url(x)", {}, "rgba(255, 255, 255, 1)", BLACK_OUTLINE],
    ["only the leading six digits set the tone", "#0000007f", {}, "rgba(255, 255, 255, 1)", WHITE_OUTLINE],
    [
      "the soft shadow comes after the outline",
      "#ffffff",
      { shadow: true },
      "rgba(255, 255, 255, 1)",
      `${BLACK_OUTLINE}, 0 0.06em 0.08em rgba(0, 0, 0, 0.6)`,
    ],
    [
      "a soft shadow alone",
      "#ffffff",
      { shadow: true, outline: "none" },
      "rgba(255, 255, 255, 1)",
      "0 0.06em 0.08em rgba(0, 0, 0, 0.6)",
    ],
  ])("%s", (_case, color, change, drawn, shadows) => {
    const { block } = textLookStyle({ color, look: look(change) }, { inCorner: false });
    expect(block.color).toBe(drawn);
    expect(block.textShadow).toBe(shadows);
  });
});

describe("a text overlay's type and background", () => {
  it.each<[string, TextLook | null, boolean, object]>([
    [
      "the default look",
      null,
      false,
      {
        fontFamily: '"Quesk Inter", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif',
        fontWeight: 700,
        letterSpacing: "0em",
        textAlign: "center",
        textTransform: "none",
      },
    ],
    [
      "bold capitals in Anton, set left",
      look({ bold: true, uppercase: true, typeface: "anton", align: "left", tracking: 0.1 }),
      false,
      {
        fontFamily: '"Quesk Anton", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif',
        fontWeight: 900,
        letterSpacing: "0.1em",
        textAlign: "left",
        textTransform: "uppercase",
      },
    ],
    ["a line in a corner stays centred", look({ align: "right" }), true, { textAlign: "center" }],
  ])("%s", (_case, given, inCorner, expected) => {
    expect(textLookStyle({ color: "#ffffff", look: given }, { inCorner }).block).toMatchObject(expected);
  });

  it.each<[string, string, object]>([
    [
      "an opaque background",
      "#ff0000",
      { backgroundColor: "rgba(255, 0, 0, 1)", padding: "0 0.35em", borderRadius: "0.14em", boxDecorationBreak: "clone" },
    ],
    ["a partly transparent one", "#00000080", { backgroundColor: `rgba(0, 0, 0, ${128 / 255})` }],
  ])("%s", (_case, background, expected) => {
    expect(textLookStyle({ color: "#ffffff", look: look({ background }) }, { inCorner: false }).line).toMatchObject(expected);
  });

  it.each([[null], ["red; position: fixed"], ["#fff"]])("draws no background for %j", (background) => {
    expect(textLookStyle({ color: "#ffffff", look: look({ background }) }, { inCorner: false }).line).toEqual({});
  });

  it("gives a new line of text every default: white, across the middle, still, in Inter", () => {
    expect(newTextOverlay("overlay-3", "Hello", { start: 500, end: 2500 })).toEqual({
      id: "overlay-3",
      kind: "text",
      path: null,
      url: null,
      text: "Hello",
      size: 0.06,
      color: "#ffffff",
      fromMs: 0,
      keepAudio: false,
      range: { start: 500, end: 2500 },
      placement: "rect",
      area: { x: 0.1, y: 0.35, width: 0.8, height: 0.14 },
      corner: null,
      scale: null,
      opacity: 1,
      look: {
        bold: false,
        uppercase: false,
        background: null,
        outline: null,
        shadow: false,
        typeface: "inter",
        align: "center",
        tracking: 0,
      },
      motion: { enter: "none", exit: "none", ms: 400 },
      crop: { x: 0.5, y: 0.5, zoom: 1 },
      framing: null,
    });
  });

  it("keeps the text's own line breaks and drops empty lines", () => {
    expect(textLines("First line\n\nSecond  \n   \nThird")).toEqual(["First line", "Second  ", "Third"]);
    expect(textLines(null)).toEqual([]);
  });
});

describe("textBlock", () => {
  /** Every character a tenth of the font's size wide, read from the CSS font. */
  const tenthEm: Measure = (text, font) => [...text].length * 0.1 * Number.parseFloat(/(\d+)px/.exec(font)?.[1] ?? "0");
  const block = (text: string, change: Partial<TextLook> = {}, measure: Measure | null = tenthEm, room = 100) =>
    textBlock({ text, look: look(change) }, { fontPx: 100, room, measure });

  it.each([
    ["words fill a line while they fit, a space between", "aaaa bbbb cccc", {}, ["aaaa bbbb", "cccc"]],
    ["a word wider than the line has a line of its own", "a bbbbbbbbbbbb c", {}, ["a", "bbbbbbbbbbbb", "c"]],
    ["the text's own breaks stay, empty lines go", "aa\n\nbb", {}, ["aa", "bb"]],
    ["letter spacing widens every letter", "aaaa bbbb", { tracking: 0.1 }, ["aaaa", "bbbb"]],
    ["capitals by Unicode's rules, measured as drawn", "straße é", { uppercase: true }, ["STRASSE É"]],
  ])("%s", (_, text, change, lines) => {
    expect(block(text, change).lines).toEqual(lines);
  });

  it("leaves the page to wrap when nothing measures, and gives the face's line height", () => {
    expect(block("aaaa bbbb cccc", { typeface: "anton" }, null)).toEqual({ lines: ["aaaa bbbb cccc"], wrapped: false, lineHeight: 1.7334, drop: 0.114 });
  });
});
