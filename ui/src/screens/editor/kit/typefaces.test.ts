import { existsSync } from "node:fs";
import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { editorFontFiles } from "../model/typeface-files";
import { fontStack, installTypefaces, oneWeightNote, useFontReadiness } from "./typefaces";

const installed = () => document.head.querySelectorAll("style[data-quesk-typefaces]");

describe("installTypefaces", () => {
  afterEach(() => installed().forEach((style) => style.remove()));

  it("adds one style element however often the editor opens", () => {
    installTypefaces();
    installTypefaces();
    expect(installed()).toHaveLength(1);
  });

  it("gives each file one rule that blocks until the face has loaded", () => {
    installTypefaces();
    const text = installed()[0].textContent ?? "";
    const rules = text.split("@font-face").filter(Boolean);
    expect(rules).toHaveLength(editorFontFiles().length);
    expect(rules.every((rule) => rule.includes("font-display:block;"))).toBe(true);
    expect(text).toContain(
      '{font-family:"Quesk Anton";src:url("/fonts/editor/anton-latin-400-normal.woff2") format("woff2");' +
        "font-weight:1 1000;font-style:normal;font-display:block;unicode-range:U+0000-00FF,",
    );
    // Inter's two weights are two files, the ones the engine burns captions with.
    expect(text).toContain(
      '"Quesk Inter";src:url("/fonts/editor/inter-latin-ext-700-normal.woff2") format("woff2");font-weight:700;',
    );
    expect(text).toContain(
      '"Quesk Inter";src:url("/fonts/editor/inter-latin-900-normal.woff2") format("woff2");font-weight:900;',
    );
    // The fallback faces come last, so a typeface's own glyphs win over them.
    expect(text).toContain('"Quesk Noto Emoji";src:url("/fonts/editor/noto-emoji-10-700-normal.woff2")');
    expect(rules.at(-1)).toContain('"Quesk Noto Sans JP";src:url("/fonts/editor/noto-sans-jp-vietnamese-700-normal.woff2")');
  });

  it("names only files that the packages hold", () => {
    const missing = editorFontFiles().filter(({ packageName, file }) => !existsSync(`node_modules/${packageName}/files/${file}`));
    expect(missing).toEqual([]);
  });
});

describe("fontStack", () => {
  it.each([
    ["anton", '"Quesk Anton", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif'],
    ["permanent_marker", '"Quesk Permanent Marker", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif'],
    ["comic_sans", '"Quesk Inter", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif'],
    [null, '"Quesk Inter", "Quesk Noto Emoji", "Quesk Noto Sans JP", system-ui, sans-serif'],
  ])("of %j is %s", (id, stack) => {
    expect(fontStack(id)).toBe(stack);
  });
});

describe("oneWeightNote", () => {
  it.each<[string[], string | null]>([
    [[], null],
    [["inter"], null],
    [["anton"], "Anton has one weight"],
    [["anton", "anton"], "Anton has one weight"],
    [["bangers", "anton"], "Anton and Bangers have one weight each"],
    [["poppins", "bangers", "anton"], "Anton, Bangers and Poppins have one weight each"],
    [["anton", "inter"], null],
    [["anton", "comic_sans"], null],
  ])("of %j is %j", (ids, note) => {
    expect(oneWeightNote(ids)).toBe(note);
  });
});

describe("useFontReadiness", () => {
  afterEach(() => {
    Reflect.deleteProperty(document, "fonts");
  });

  it("stays at 0 on a page without a font set", () => {
    const { result } = renderHook(() => useFontReadiness());
    expect(result.current).toBe(0);
  });

  it("goes up when the fonts are ready and at each finished load, and stops after unmounting", async () => {
    const fonts = Object.assign(new EventTarget(), { ready: Promise.resolve() });
    Object.defineProperty(document, "fonts", { value: fonts, configurable: true });
    const { result, unmount } = renderHook(() => useFontReadiness());
    await act(() => fonts.ready);
    expect(result.current).toBe(1);
    act(() => {
      fonts.dispatchEvent(new Event("loadingdone"));
    });
    expect(result.current).toBe(2);
    unmount();
    fonts.dispatchEvent(new Event("loadingdone"));
    expect(result.current).toBe(2);
  });
});
