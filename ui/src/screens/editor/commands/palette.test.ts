import { describe, expect, it } from "vitest";
import { commandScore, rank, scoreText } from "./palette";

describe("scoreText", () => {
  it.each<[string, string, number | null]>([
    ["zi", "Zoom in on the timeline", 17.77],
    ["zi", "Zoom timeline to fit", 9.8],
    // Whole text at a word start (48), then f, i, t at 9, 6, 6.
    ["fit", "Fit to frame", 68.88],
    // Inside a word the whole-text bonus has no start bonus.
    ["lit", "Split", 40 + 1 + 6 + 6 - 0.05],
    ["  ZI ", "zoom in", 18 - 0.07],
    ["z i", "zoom in", 18 - 0.07],
    ["", "anything", 0],
    ["qz", "Zoom in", null],
    ["iz", "Zoom in", null],
  ])("%j against %j", (query, text, score) => {
    const got = scoreText(query, text);
    if (score === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(score, 6);
  });

  it("falls back to the label and category, far below any label match", () => {
    expect(commandScore("view", "Zoom in on the timeline", "View")).toBeCloseTo(
      scoreText("view", "Zoom in on the timeline View")! - 100,
      6,
    );
    expect(commandScore("zoom", "Zoom in on the timeline", "View")).toBe(scoreText("zoom", "Zoom in on the timeline"));
    expect(commandScore("qqq", "Zoom in on the timeline", "View")).toBeNull();
  });
});

describe("rank", () => {
  const labels = ["Zoom timeline to fit", "Zoom in on the timeline", "Split at playhead", "Fit to frame"];
  const byLabel = (q: string) => rank(labels, q, (l) => scoreText(q, l));

  it.each([
    ["an empty query keeps the order", "", labels],
    ["zi puts zoom in first", "zi", ["Zoom in on the timeline", "Zoom timeline to fit"]],
    ["nothing in order matches nothing", "xqz", []],
  ])("%s", (_name, query, order) => {
    expect(byLabel(query)).toEqual(order);
  });

  it("keeps ties in their given order", () => {
    expect(rank(["b", "a", "c"], "x", () => 1)).toEqual(["b", "a", "c"]);
  });
});
