import { describe, expect, it } from "vitest";
import type { LinkInfo } from "@/lib/bridge/types";
import type { LibraryVideo } from "./library-source";
import { answeredPrompt, promptAsk, type SuggestionSource, suggestionTitle } from "./prompt-suggestion";

const listing: LinkInfo = {
  title: "Cooking pasta, step by step",
  duration_ms: 754_000,
  source: "Youtube",
  url: "https://www.youtube.com/watch?v=abc",
  categories: ["Howto & Style", "Food"],
  tags: ["recipe", "pasta"],
  chapters: [],
};

const video = { id: "v1", name: "Keynote.final.mov", duration_ms: 61_000 } as LibraryVideo;

const none: SuggestionSource = { tab: "file", listing: null, paths: [], borrowed: null };

describe("the title a suggestion is asked from", () => {
  it.each<[string, Partial<SuggestionSource>, string]>([
    ["the link's title", { tab: "link", listing }, "Cooking pasta, step by step"],
    ["no title while the link is not found", { tab: "link" }, ""],
    ["a link titled with spaces only counts as none", { tab: "link", listing: { ...listing, title: "   " } }, ""],
    ["one file's name without folder and extension", { paths: ["/home/me/videos/Launch day.v2.mp4"] }, "Launch day.v2"],
    ["a Windows path loses its folders too", { paths: ["C:\\clips\\talk.mkv"] }, "talk"],
    ["no title from several files", { paths: ["/v/a.mp4", "/v/b.mp4"] }, ""],
    ["no title without a file", {}, ""],
    ["the shown tab counts, not a link found before", { tab: "file", listing, paths: ["/v/interview.mp4"] }, "interview"],
    ["a file picked before does not stand in for a missing link", { tab: "link", paths: ["/v/interview.mp4"] }, ""],
    ["the library video's name", { tab: "library", borrowed: video }, "Keynote.final"],
    ["no title before a library video is chosen", { tab: "library", paths: ["/v/interview.mp4"] }, ""],
  ])("%s", (_case, source, title) => {
    expect(suggestionTitle({ ...none, ...source })).toBe(title);
  });
});

describe("what a suggestion asks", () => {
  it.each<[string, Partial<SuggestionSource>, number | null, object | null]>([
    [
      "a link gives its first category, its tags and its length",
      { tab: "link", listing },
      null,
      { title: listing.title, category: "Howto & Style", tags: ["recipe", "pasta"], duration_ms: 754_000 },
    ],
    [
      "a link without categories sends null, and the length the form knows wins",
      { tab: "link", listing: { ...listing, categories: [], tags: [] } },
      750_500,
      { title: listing.title, category: null, tags: [], duration_ms: 750_500 },
    ],
    [
      "a file sends no category, no tags and its inspected length",
      { paths: ["/v/interview.mp4"], listing },
      90_000,
      { title: "interview", category: null, tags: [], duration_ms: 90_000 },
    ],
    [
      "a file not inspected yet sends no length",
      { paths: ["/v/interview.mp4"] },
      null,
      { title: "interview", category: null, tags: [], duration_ms: null },
    ],
    ["nothing is asked without a title", { paths: ["/v/a.mp4", "/v/b.mp4"] }, 90_000, null],
  ])("%s", (_case, source, durationMs, asked) => {
    const ask = promptAsk({ ...none, ...source }, "tutorial", durationMs);
    expect(ask).toEqual(asked && { ...asked, preset: "tutorial" });
  });

  it.each<[unknown, string | null]>([
    [{ prompt: "the bits about pricing" }, "the bits about pricing"],
    [{ prompt: null }, null],
    [{}, null],
    [{ prompt: 12 }, null],
    ["the bits about pricing", null],
    [null, null],
  ])("reads the text of the answer %j as %j", (answer, prompt) => {
    expect(answeredPrompt(answer)).toBe(prompt);
  });
});
