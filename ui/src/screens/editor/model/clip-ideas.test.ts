import { describe, expect, it } from "vitest";
import { ideasAsk, ideasFrom } from "./clip-ideas";
import { makeDocument, overlay, phrasesOf, soundLayer } from "./document-fixture";

const DURATION = 30_000;

describe("the ideas asked for", () => {
  it("describe the phrases with words, the edited length and everything laid over the clip", () => {
    const phrases = phrasesOf([["Hello", "world"], [" "], ["again"]], { wordMs: 400.4 });
    const document = makeDocument({
      captions: { ...makeDocument().captions, phrases },
      overlays: [overlay(0, { range: { start: 100.6, end: 900 } }), overlay(1, { range: { start: 500, end: 500 } })],
      audio: { ...makeDocument().audio, layers: [soundLayer(0, { range: { start: 0, end: 2000 } })] },
    });
    expect(ideasAsk(document)).toEqual({
      transcript: [
        { start_ms: 0, end_ms: 801, text: "Hello world" },
        { start_ms: 1201, end_ms: 1602, text: "again" },
      ],
      durationMs: DURATION,
      taken: [
        { start_ms: 101, end_ms: 900 },
        { start_ms: 0, end_ms: 2000 },
      ],
    });
  });
});

describe("the ideas read from an answer", () => {
  const idea = (members: Record<string, unknown>) => ({ start_ms: 1000, end_ms: 4000, what: "A city", ...members });

  it.each([
    ["clamped to the clip", idea({ start_ms: -500, end_ms: 99_000 }), { id: "footage-0-0", range: { start: 0, end: DURATION } }],
    ["footage when no kind is given", idea({}), { kind: "footage" }],
    ["a sound", idea({ kind: "sound" }), { id: "sound-1000-0", kind: "sound" }],
    ["trimmed, without a why that is not text", idea({ what: "  A city  ", why: 3 }), { what: "A city", why: "" }],
    [
      "with at most three key words that say something",
      idea({ keywords: [" night ", 4, "", "rain", "city", "cars"] }),
      { keywords: ["night", "rain", "city"] },
    ],
  ])("keeps an idea %s", (_case, element, expected) => {
    expect(ideasFrom({ suggestions: [element] }, DURATION)).toMatchObject([expected]);
  });

  it.each([
    ["a music kind", idea({ kind: "music" })],
    ["an empty range", idea({ end_ms: 1000 })],
    ["no end", idea({ end_ms: undefined })],
    ["no what", idea({ what: "  " })],
    ["something not an idea", "A city"],
  ])("drops %s", (_case, element) => {
    expect(ideasFrom({ suggestions: [element] }, DURATION)).toEqual([]);
  });

  it("numbers ideas by those kept before them, and reads an answer without a list as none", () => {
    const ideas = ideasFrom(
      { suggestions: [idea({ kind: "music" }), idea({}), idea({ kind: "sound", start_ms: 2500.4 })] },
      DURATION,
    );
    expect(ideas.map((each) => each.id)).toEqual(["footage-1000-0", "sound-2500-1"]);
    expect(ideasFrom({ suggestions: "none" }, DURATION)).toEqual([]);
  });
});
