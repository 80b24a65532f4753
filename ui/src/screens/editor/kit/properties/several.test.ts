import { describe, expect, it } from "vitest";
import { overlay } from "../../model/document-fixture";
import { severalFacts, shared, withShared } from "./several";

const text = (index: number, size: number | null, color: string | null, opacity = 1) =>
  overlay(index, { kind: "text", path: null, url: null, text: "Hi", size, color, opacity });

describe("what several items share", () => {
  it.each([
    { values: [], result: null },
    { values: [0.5], result: { value: 0.5 } },
    { values: [0.5, 0.5], result: { value: 0.5 } },
    { values: [0.5, 0.25], result: "mixed" },
  ])("$values gives $result", ({ values, result }) => {
    expect(shared(values)).toEqual(result);
  });

  it.each([
    {
      case: "texts without a size read the default size, colours compared in any case",
      overlays: [text(0, null, "#FFD60A"), text(1, 0.06, "#ffd60a")],
      facts: { opacity: { value: 1 }, textSize: { value: 0.06 }, textColour: { value: "#ffd60a" } },
    },
    {
      case: "pictures have an opacity but no text size or colour",
      overlays: [overlay(0, { opacity: 0.5 }), overlay(1, { opacity: 0.5 })],
      facts: { opacity: { value: 0.5 }, textSize: null, textColour: null },
    },
    {
      case: "differences show as mixed, a text without a colour reading white",
      overlays: [text(0, 0.04, null, 0.2), text(1, 0.06, "#000000"), overlay(2)],
      facts: { opacity: "mixed", textSize: "mixed", textColour: "mixed" },
    },
    {
      case: "one text among pictures gives its own text size",
      overlays: [text(0, 0.05, "#ffffff"), overlay(1)],
      facts: { opacity: { value: 1 }, textSize: { value: 0.05 }, textColour: { value: "#ffffff" } },
    },
  ])("$case", ({ overlays, facts }) => {
    expect(severalFacts(overlays)).toEqual(facts);
  });

  it("changes only the chosen items, and only texts when asked", () => {
    const overlays = [text(0, null, null), overlay(1), text(2, null, null)];
    const sized = withShared(overlays, ["overlay-0", "overlay-1"], { size: 0.08 }, true);
    expect(sized.map((o) => o.size)).toEqual([0.08, null, null]);
    const faded = withShared(overlays, ["overlay-1", "overlay-2"], { opacity: 0.5 });
    expect(faded.map((o) => o.opacity)).toEqual([1, 0.5, 0.5]);
    expect(faded[0]).toBe(overlays[0]);
  });
});
