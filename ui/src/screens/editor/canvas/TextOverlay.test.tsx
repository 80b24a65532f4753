import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Measure } from "../kit/caption-layer";
import type { Overlay } from "../model/document-layers";
import { DEFAULT_TEXT_LOOK, newTextOverlay } from "../model/text-overlay";
import { TextOverlay } from "./TextOverlay";

const FRAME = { width: 1080, height: 1920, safeZones: { top: 0, bottom: 0, left: 0, right: 0 } };

/** A face whose every character is half an em wide. */
const HALF_EM: Measure = (text, font) => [...text].length * 0.5 * Number.parseFloat(/(\d+(\.\d+)?)px/.exec(font)?.[1] ?? "0");

function drawOverlay(change: Partial<Overlay> = {}, t = 1000, measure: Measure | null = null) {
  const overlay = { ...newTextOverlay("overlay-0", "Hello", { start: 0, end: 4000 }), ...change };
  const { container } = render(<TextOverlay overlay={overlay} t={t} frame={FRAME} drawnHeight={1000} measure={measure} />);
  const drawn = container.querySelector<HTMLElement>('[data-slot="text-overlay"]');
  if (!drawn) throw new Error("No text overlay was drawn.");
  return drawn;
}

const number = (value: string) => Number(Number.parseFloat(value).toFixed(6));

describe("a text overlay on the canvas", () => {
  it("draws its text as text, one line for each of its own lines, empty ones dropped", () => {
    const drawn = drawOverlay({ text: "<img src=x onerror=alert(1)>\n\nsecond" });
    expect([...drawn.children].map((line) => line.textContent)).toEqual(["<img src=x onerror=alert(1)>", "second"]);
    expect(drawn.querySelector("img")).toBeNull();
    expect(screen.getByRole("group", { name: "Text: <img src=x onerror=alert(1)> second" })).toBe(drawn);
  });

  it("wraps each of its lines word by word at its area's width, as the renderer does, and keeps them unbroken", () => {
    // 60 px letters of 30 px in an area 0.8 of a 562.5 px wide frame: 15 letters to a line.
    const drawn = drawOverlay({ text: "A LINE OF TEXT LONG ENOUGH TO WRAP\nShort" }, 1000, HALF_EM);
    expect([...drawn.children].map((line) => line.textContent)).toEqual(["A LINE OF TEXT", "LONG ENOUGH TO", "WRAP", "Short"]);
    expect((drawn.children[0] as HTMLElement).style.whiteSpace).toBe("pre");
    expect(Number(drawn.style.lineHeight)).toBeCloseTo(1.4302, 4);
  });

  it("sits on its area with its size taken from the frame height", () => {
    const drawn = drawOverlay();
    expect([drawn.style.left, drawn.style.top, drawn.style.width, drawn.style.height].map(number)).toEqual([10, 35, 80, 14]);
    expect(number(drawn.style.fontSize)).toBeCloseTo(60, 6);
  });

  it("sits in its corner, centred", () => {
    const drawn = drawOverlay({
      placement: "corner",
      corner: "bottom_right",
      scale: 0.12,
      look: { ...DEFAULT_TEXT_LOOK, align: "left" },
    });
    expect([drawn.style.left, drawn.style.top].map(number)).toEqual([84, 91]);
    expect(drawn.style.textAlign).toBe("center");
  });

  it("comes in from the right, faded, at the start of its entrance", () => {
    const drawn = drawOverlay({ motion: { enter: "slide_left", exit: "none", ms: 400 }, opacity: 0.8 }, 200);
    expect(number(drawn.style.left)).toBeCloseTo(14, 6);
    expect(number(drawn.style.opacity)).toBeCloseTo(0.4, 6);
  });

  it("puts its background behind each line", () => {
    const drawn = drawOverlay({ text: "one\ntwo", look: { ...DEFAULT_TEXT_LOOK, background: "#000000" } });
    const backgrounds = [...drawn.querySelectorAll("span")].map((line) => line.style.backgroundColor);
    expect(backgrounds).toEqual(["rgb(0, 0, 0)", "rgb(0, 0, 0)"]);
  });
});
