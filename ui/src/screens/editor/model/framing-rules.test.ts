import { describe, expect, it } from "vitest";
import {
  coverageLine,
  fallbackSentence,
  handFramingStatus,
  layoutHint,
  layoutLabel,
  pendingChoiceText,
  punchSlider,
  redecidedSentence,
  shapeText,
} from "./framing-rules";

describe("shape and layout names", () => {
  it.each([
    ["9:16", "9:16 · Vertical"],
    ["2:3", "2:3"],
    ["constructor", "constructor"],
  ])("shape %s reads %s", (ratio, text) => expect(shapeText(ratio)).toBe(text));

  it.each([
    ["grid", "A grid"],
    ["picture_in_picture", "picture in picture"],
  ])("layout %s reads %s", (id, label) => expect(layoutLabel(id)).toBe(label));
});

describe("fallback sentences", () => {
  it.each([
    [
      "a frame too square",
      { asked: "grid", reason: "frame_too_square" },
      "active_speaker",
      "Grid needs a taller frame, so this clip uses Speaker.",
    ],
    [
      "a known need",
      { asked: "split_screen", reason: "one_face" },
      "active_speaker",
      "Panes needs 2 people on screen, so this clip uses Speaker.",
    ],
    [
      "no known need",
      { asked: "blurred_background", reason: "other" },
      "letterbox",
      "Blur could not be drawn here, so this clip uses Bars.",
    ],
    [
      "an unknown layout",
      { asked: "picture_in_picture", reason: "other" },
      "grid",
      "picture in picture could not be drawn here, so this clip uses Grid.",
    ],
  ])("%s", (_label, fallback, used, sentence) => expect(fallbackSentence(fallback, used)).toBe(sentence));
});

describe("re-decided sentences", () => {
  it.each([
    ["split_screen", "active_speaker", "A pane each found no second person to give a pane, so the clip follows the speaker."],
    ["split_screen", "grid", "A pane each could not give everyone a pane here, so the clip is framed as A grid."],
    [
      "gameplay",
      "action_crop",
      "Gameplay found nobody on screen long enough to give a row of their own, so the clip crops into the action.",
    ],
    ["grid", "active_speaker", "A grid could not be planned here, so the clip is framed as Follow the speaker."],
    ["mystery_layout", "odd_one", "That layout could not be planned here, so the clip is framed as another layout."],
  ])("%s framed as %s", (chosen, used, sentence) => expect(redecidedSentence(chosen, used)).toBe(sentence));

  const base = { chosen: "grid", deriving: false, layout: "active_speaker", byHand: false };
  it.each([
    ["while deriving", { ...base, deriving: true }, "Working out the new framing…"],
    [
      "framed otherwise",
      base,
      "A grid could not be planned here, so the clip is framed as Follow the speaker. Watch it, then decide.",
    ],
    ["framed as chosen", { ...base, layout: "grid" }, "Framed again. Watch it, then decide."],
    ["a pane each", { ...base, chosen: "split_screen" }, "Framed again. Watch it, then decide."],
    ["by hand", { ...base, byHand: true }, "Framed again. Watch it, then decide."],
  ])("the strip %s", (_label, state, text) => expect(pendingChoiceText(state)).toBe(text));

  it.each([
    [{ following: true, byHand: true }, /stops following the subject/],
    [{ following: false, byHand: false }, /^Decided again/],
    [{ following: false, byHand: true }, /^Choosing a layout hands/],
  ])("the hint %o", (state, hint) => expect(layoutHint(state)).toMatch(hint));
});

describe("framing by hand", () => {
  const manual = (count: number) => ({
    zoom: 2,
    automatic: "active_speaker",
    keyframes: Array.from({ length: count }, (_, i) => ({ sourceMs: i, x: 0.5, y: 0.5, punch: 1 })),
  });
  it.each([
    [true, manual(2), "Following a subject"],
    [false, null, "The engine is framing this clip"],
    [false, manual(0), "Closer, following the engine"],
    [false, manual(1), "1 position"],
    [false, manual(3), "3 positions"],
  ])("following %s: %s", (following, hand, status) => expect(handFramingStatus(following, hand)).toBe(status));

  it.each([
    [2, 2.5, { max: 2, value: 2, stuck: null }],
    [1.5, 2.5, { max: 2.66, value: 2.5, stuck: null }],
    [
      4,
      1.7,
      {
        max: 1,
        value: 1,
        stuck: "At a zoom of 4.00×, the picture is already as close as framing goes: four times the widest window.",
      },
    ],
  ])("at zoom %d a punch of %d", (zoom, punch, slider) => expect(punchSlider(punch, zoom)).toEqual(slider));

  it.each([
    [0, null],
    [0.004, "Somebody is on screen for 0% of this clip."],
    [0.005, "Somebody is on screen for 1% of this clip."],
  ])("coverage %d", (coverage, line) => expect(coverageLine(coverage)).toBe(line));
});
