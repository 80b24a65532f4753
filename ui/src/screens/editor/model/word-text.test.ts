import { describe, expect, it } from "vitest";
import { normaliseWord, replaceKeepingPunctuation } from "./word-text";

describe("normaliseWord", () => {
  it.each([
    ["Hello,", "hello"],
    ["«Éclair»!", "éclair"],
    ["don't", "don't"],
    ["3.5%", "3.5"],
    ["...", ""],
  ])("%s → %s", (text, normalised) => expect(normaliseWord(text)).toBe(normalised));
});

describe("replaceKeepingPunctuation", () => {
  it.each([
    ["Hello,", "Hi", "Hi,"],
    ["Teh!", "the", "the!"],
    ["(Gonna)", "going to", "(going to)"],
    ["word", "“quoted”", "quoted"],
    ["Hello,", "--", "--"],
  ])("%s with %s → %s", (old, replacement, text) => expect(replaceKeepingPunctuation(old, replacement)).toBe(text));
});
