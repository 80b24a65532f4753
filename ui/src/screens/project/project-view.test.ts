import { describe, expect, it } from "vitest";
import { fallbackNotice, fewerClipsSentence } from "./project-view";

describe("the sentence of a built-in model standing in", () => {
  it.each([
    [
      { role: "speech", stand_in: "pocketsphinx-en-us", reason: "it ends inside its header" },
      "Words heard by the built-in English recogniser, because the Whisper model did not load: it ends inside its header.",
    ],
    // A role or model this page does not know yet is still told, in the engine's names.
    [
      { role: "subjects", stand_in: "face-cascade", reason: "Unsupported layer. " },
      "The built-in face finder stood in, because the subjects model did not load: Unsupported layer.",
    ],
  ])("%j", (fallback, sentence) => {
    expect(fallbackNotice(fallback)).toBe(sentence);
  });
});

describe("the sentence of fewer clips than asked for", () => {
  it.each([
    [
      1,
      { asked: 3, reason: "no_more_moments" },
      "1 clip came of the 3 asked for: the recording has no other moment that stands on its own as a clip.",
    ],
    [50, { asked: 60, reason: "clip_limit" }, "50 clips came of the 60 asked for: one run makes at most 50 clips."],
  ])("%i of %j", (made, fewer, sentence) => {
    expect(fewerClipsSentence(made, fewer)).toBe(sentence);
  });
});
