import { render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { type CaptionBrand, NO_BRAND } from "@/lib/caption-styles";
import { CaptionPreview } from "./caption-preview";

const CARD_HEIGHT = 3040 / 9;

function drawPreview(styleName: string, brand: Partial<CaptionBrand> = {}) {
  render(<CaptionPreview styleName={styleName} brand={{ ...NO_BRAND, ...brand }} />);
  const card = screen.getByRole("img", { name: "Caption preview" });
  const block = card.querySelector<HTMLElement>('[data-slot="caption-block"]');
  if (!block) throw new Error("The preview drew no caption block.");
  const word = (text: string) => within(card).getByText(text);
  return { card, block, word };
}

const px = (value: string) => Number.parseFloat(value);

describe("the caption preview", () => {
  it("draws nothing for a style that does not exist", () => {
    const { container } = render(<CaptionPreview styleName="fancy" brand={NO_BRAND} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("is a 9:16 card 190 px wide", () => {
    const { card } = drawPreview("karaoke");
    expect(px(card.style.width)).toBe(190);
    expect(px(card.style.height)).toBeCloseTo(CARD_HEIGHT, 6);
  });

  it.each<[string, number]>([
    ["headline", 0.18],
    ["centred", 0.5],
    ["karaoke", 0.72],
  ])("centres the %s block at %f of the height", (name, anchor) => {
    const { block } = drawPreview(name);
    expect(px(block.parentElement?.style.top ?? "")).toBeCloseTo(anchor * CARD_HEIGHT, 6);
  });

  it.each<[string, Partial<CaptionBrand>, number]>([
    ["the style's own size", {}, 0.052],
    ["a brand scale of 2 stops at 1.4", { scale: 2 }, 0.052 * 1.4],
    ["a brand scale of 0.5 stops at 0.7", { scale: 0.5 }, 0.052 * 0.7],
  ])("draws bold_social at %s", (_case, brand, fraction) => {
    const { block } = drawPreview("bold_social", brand);
    expect(px(block.style.fontSize)).toBeCloseTo(fraction * CARD_HEIGHT, 6);
  });

  it.each<[string, string, Partial<CaptionBrand>, string[]]>([
    ["a style in capitals", "spotlight", {}, ["EVERY", "WORD", "LANDS"]],
    ["a style in sentence case", "clean", {}, ["Every", "word", "lands"]],
    ["a style in sentence case with capitals forced by the brand", "clean", { uppercase: true }, ["EVERY", "WORD", "LANDS"]],
  ])("writes the sample words of %s", (_case, name, brand, words) => {
    const { block } = drawPreview(name, brand);
    expect([...block.children].map((word) => word.textContent)).toEqual(words);
  });

  it("draws clean with its soft backing box and no box behind the spoken word", () => {
    const { block, word } = drawPreview("clean");
    const fontPx = 0.042 * CARD_HEIGHT;
    expect(block.style.backgroundColor).toBe("rgba(0, 0, 0, 0.51)");
    expect(px(block.style.paddingLeft)).toBeCloseTo(0.4 * fontPx, 6);
    expect(px(block.style.paddingTop)).toBeCloseTo(0.2 * fontPx, 6);
    expect(word("word").style.backgroundColor).toBe("");
  });

  it("draws subtitle with its outline and no backing box", () => {
    const { block } = drawPreview("subtitle");
    const fontPx = 0.032 * CARD_HEIGHT;
    expect(block.style.getPropertyValue("-webkit-text-stroke")).toBe(`${0.1 * fontPx}px rgba(0, 0, 0, ${190 / 255})`);
    expect(block.style.backgroundColor).toBe("");
  });

  it("draws spotlight without an outline, with its shadow, a red block behind the spoken word and grey words after it", () => {
    const { block, word } = drawPreview("spotlight");
    const drop = 0.03 * 0.045 * CARD_HEIGHT;
    expect(block.style.getPropertyValue("-webkit-text-stroke")).toBe("");
    expect(block.style.fontWeight).toBe("900");
    const shadow = block.style.textShadow.match(/^0 ([\d.]+)px ([\d.]+)px rgba\(0, 0, 0, ([\d.]+)\)$/);
    expect(shadow?.slice(1).map(Number)).toEqual([
      expect.closeTo(drop, 9),
      expect.closeTo(2 * drop, 9),
      expect.closeTo(1 - (1 - 45 / 255) ** 9, 9),
    ]);
    expect(word("WORD").style.backgroundColor).toBe("rgb(226, 36, 44)");
    expect(word("EVERY").style.color).toBe("rgb(255, 255, 255)");
    expect(word("LANDS").style.color).toBe("rgb(214, 214, 214)");
  });

  it("draws the spoken word black on a bright brand block", () => {
    const { word } = drawPreview("spotlight", { highlight: "#FFD60A" });
    expect(word("WORD").style.backgroundColor).toBe("rgb(255, 214, 10)");
    expect(word("WORD").style.color).toBe("rgb(0, 0, 0)");
  });

  it("keeps the style's outline when the brand's is too close to the text", () => {
    const { block } = drawPreview("bold_social", { text: "#ffffff", outline: "#eeeeee" });
    expect(block.style.getPropertyValue("-webkit-text-stroke")).toMatch(/ rgba\(0, 0, 0, 1\)$/);
  });
});
