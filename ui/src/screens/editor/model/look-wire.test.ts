import { describe, expect, it } from "vitest";
import type { CaptionLook } from "./document-captions";
import { isEmptyLook, lookFromWire, lookToWire, writeColour } from "./look-wire";

const emptyLook = lookFromWire({});

describe("caption look wire form", () => {
  it("writes an empty look as an empty object and reads it back empty", () => {
    expect(lookToWire(emptyLook)).toEqual({});
    expect(isEmptyLook(lookFromWire(lookToWire(emptyLook)))).toBe(true);
  });

  it("keeps only the set members, in wire order, whatever order they were set in", () => {
    const look: CaptionLook = {
      ...emptyLook,
      highlightScale: 1.2,
      textColor: "#ffffff",
      outlineColor: "none",
      wordsPerCaption: 2,
    };
    const wire = lookToWire(look);
    expect(Object.keys(wire)).toEqual(["text_color", "outline_color", "words_per_caption", "highlight_scale"]);
    expect(lookFromWire(wire)).toEqual(look);
    expect(isEmptyLook(look)).toBe(false);
  });

  it("keeps false and zero, which override the template too", () => {
    const wire = lookToWire({ ...emptyLook, uppercase: false, outlineWidth: 0 });
    expect(wire).toEqual({ uppercase: false, outline_width: 0 });
  });
});

describe("colour texts written", () => {
  it.each([
    [[160, 177, 194, 255], "#a0b1c2"],
    [[0, 5, 255], "#0005ff"],
    [[300, -4, 15.6], "#ff0010"],
  ])("writes %j", (colour, text) => {
    expect(writeColour(colour)).toBe(text);
  });
});
