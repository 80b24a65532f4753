import { describe, expect, it } from "vitest";
import * as records from "@/test/records";
import {
  fallbackSentence,
  hasExplanation,
  leftOut,
  recogniserLabel,
  renamed,
  rippleDelayMs,
  scoreBadge,
  shapeAfter,
  shapeView,
  verdictTip,
} from "./clip-card";
import { circleShare, phaseSteps } from "./project-view";

const shape = (more: Parameters<typeof records.clip>[0] = {}) => shapeView(records.clip({ path: "/c.mp4", ...more }));

describe("a card's badge and explanation", () => {
  it.each<[string, number, boolean, number | null, string, boolean]>([
    ["a score of exactly 0.7 stands out", 0.7, false, null, "0.70", true],
    ["a score of 0.69 does not", 0.69, false, null, "0.69", false],
    ["a named range shows no score", 0.9, true, null, "Your range", false],
    ["joined ranges show no score", 0.9, true, 3, "Your ranges, joined", false],
  ])("%s", (_case, score, named, joined, text, high) => {
    expect(scoreBadge(shape({ score }), named, joined)).toEqual({ text, high });
  });

  it.each<[string, Parameters<typeof shape>[0], number | null, boolean]>([
    ["nothing to explain", {}, null, false],
    ["signals", { explanation: { contributions: [{ signal: "pause", score: 0.5 }] } }, null, true],
    ["a prompt match", { prompt_match: "the secret" }, null, true],
    ["the recogniser that heard it", { explanation: { recogniser: "whisper large-v3" } }, null, true],
    ["an empty recogniser name", { explanation: { recogniser: "" } }, null, false],
    ["removed time", { removed_ms: 1 }, null, true],
    ["joined ranges", {}, 2, true],
  ])("explains a shape with %s: %s", (_case, more, joined, explained) => {
    expect(hasExplanation(shape(more), joined)).toBe(explained);
  });

  it.each<[string, number, number | null, { label: string; value: string } | null]>([
    ["nothing removed", 0, null, null],
    ["dead air trimmed", 2_340, null, { label: "Trimmed out", value: "2.3s of dead air and filler" }],
    ["one range joined", 0, 1, { label: "Joined from", value: "1 range" }],
    ["ranges joined with time left out", 12_050, 3, { label: "Joined from", value: "3 ranges, 12.1s left out between them" }],
  ])("time left out: %s", (_case, removed_ms, joined, line) => {
    expect(leftOut(shape({ removed_ms }), joined)).toEqual(line);
  });

  it.each<[string, unknown, string | null]>([
    ["no fallback", null, null],
    [
      "a frame too square",
      { asked: "screenshare", reason: "frame_too_square" },
      "Screen share needs a taller frame, so this clip uses Follow the speaker.",
    ],
    [
      "a layout's own need",
      { asked: "grid", reason: "faces" },
      "A grid needs 3–4 people on screen, so this clip uses Follow the speaker.",
    ],
    [
      "a layout with no need",
      { asked: "letterbox", reason: "other" },
      "Whole frame, bars could not be drawn here, so this clip uses Follow the speaker.",
    ],
    [
      "an unknown layout",
      { asked: "picture_in_picture" },
      "picture in picture could not be drawn here, so this clip uses Follow the speaker.",
    ],
    ["a fallback without the layout asked for", {}, null],
  ])("the fallback sentence for %s", (_case, layout_fallback, sentence) => {
    expect(fallbackSentence(shape({ layout: "active_speaker", layout_fallback }))).toBe(sentence);
  });

  it.each<[string, string]>([
    ["whisper large-v3", "Whisper large-v3"],
    ["pocketsphinx-en-us", "The built-in English recogniser"],
    ["some-other", "some-other"],
  ])("names the recogniser %s as %s", (name, label) => {
    expect(recogniserLabel(name)).toBe(label);
  });

  it("lengthens nothing below zero when more was removed than the moment lasts", () => {
    expect(shape({ start_ms: 0, end_ms: 1_000, removed_ms: 2_000 }).duration_ms).toBe(1_000);
  });
});

describe("a card's controls", () => {
  it.each<[number, number, number, number]>([
    [0, 1, 2, 1],
    [1, 1, 2, 0],
    [0, -1, 3, 2],
  ])("from shape %i a step of %i among %i leads to %i", (index, step, count, to) => {
    expect(shapeAfter(index, step, count)).toBe(to);
  });

  it.each<[string, string, string | null, string | null | undefined]>([
    ["a new title, trimmed", " Best bit ", "Moment", "Best bit"],
    ["a blank title", "   ", "Moment", null],
    ["the same title", "Moment ", "Moment", undefined],
    ["blank for a clip without a title", "", null, undefined],
  ])("a rename to %s", (_case, typed, title, sent) => {
    expect(renamed(typed, title)).toBe(sent);
  });

  it.each([
    [1, "Would post"],
    [2, "Would post. Covers all 2 shapes of this moment"],
  ])("the verdict tip with %i shapes", (count, tip) => {
    expect(verdictTip("Would post", count)).toBe(tip);
  });

  it("ripples the placeholders six to a row", () => {
    expect([1, 2, 6, 7, 13].map(rippleDelayMs)).toEqual([0, 140, 700, 0, 0]);
  });
});

describe("the run's progress", () => {
  it.each<[string, number, number]>([
    ["a sliver still shows", 0.01, 0.03],
    ["more than all is all", 1.4, 1],
    ["below nothing is the sliver", -1, 0.03],
  ])("%s", (_case, fraction, share) => {
    expect(circleShare(fraction)).toBe(share);
  });

  it.each<[string, "completed" | "failed" | "cancelled", string[]]>([
    ["completed", "completed", ["done", "done", "done", "done"]],
    ["failed", "failed", ["upcoming", "upcoming", "upcoming", "upcoming"]],
    ["cancelled", "cancelled", ["upcoming", "upcoming", "upcoming", "upcoming"]],
  ])("a %s run's steps", (_case, state, steps) => {
    expect(phaseSteps(state, false).map(({ step }) => step)).toEqual(steps);
  });

  it("names the first step by where the video comes from, even while a file project is fetching", () => {
    expect([phaseSteps("fetching", false)[0].label, phaseSteps("fetching", true)[0].label]).toEqual([
      "Add video",
      "Fetch video",
    ]);
  });
});
