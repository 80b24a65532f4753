import { describe, expect, it } from "vitest";
import { brandOutlineTooClose, parseColour } from "./caption-tone";

describe("brand colours", () => {
  it.each<[string | null, readonly number[] | null]>([
    [" #A1b2C3 ", [161, 178, 195]],
    ["a1b2c3", [161, 178, 195]],
    ["#abc", null],
    ["abc", null],
    ["#12345g", null],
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
    expect(brandOutlineTooClose(text, outline)).toBe(tooClose);
  });
});
