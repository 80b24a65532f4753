import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { CaptionsSection } from "../model/document-captions";
import { makeDocument } from "../model/document-fixture";
import { TOO_LONG_NOTICE } from "../kit/caption-layer";
import { CAPTION_PLACEMENT_KEY, CaptionLayer, type CaptionLayerProps } from "./CaptionLayer";
import { captions, EMPTY_LOOK, phrase, word } from "./test-captions";
import { standInPointerEvents } from "@/test/pointer-events";

/** 1,000 px high and 900 px wide inside the safe zones: karaoke starts at 50 px. */
const HEIGHT = 1000;
const WIDTH = 900 / (1 - 0.05 - 0.12);
const PHRASES = [
  phrase(0, 1000, [word("hello", 0, 400), word("<b>big</b>", 400, 700, { index: 1 }), word("world", 700, 1000, { index: 2 })]),
  phrase(1000, 2000, [
    word("next", 1000, 1500),
    word("um", 1500, 1600, { index: 1, hidden: true }),
    word("one", 1600, 2000, { index: 2 }),
  ]),
];

function drawLayer(section: Partial<CaptionsSection> = {}, props: Partial<CaptionLayerProps> = {}) {
  const document = makeDocument({ captions: captions(PHRASES, section) });
  const view = render(
    <CaptionLayer document={document} t={500} width={WIDTH} height={HEIGHT} editable={false} measure={() => 100} {...props} />,
  );
  const block = () => view.container.querySelector<HTMLElement>('[data-slot="caption-block"]');
  return { ...view, block };
}

const words = (block: HTMLElement | null) =>
  [...(block?.querySelectorAll('[data-slot="caption-line"] > *') ?? [])].map((word) => word.textContent);
const top = (element: Element | null | undefined) => Number.parseFloat((element as HTMLElement | null)?.style.top ?? "");

beforeAll(() => {
  standInPointerEvents();
});

afterAll(() => {
  vi.unstubAllGlobals();
});

describe("the caption layer", () => {
  it("draws the words as text, never as markup, and marks the word being said", () => {
    const { block } = drawLayer({ style: "clean" });
    expect(words(block())).toEqual(["hello", "<b>big</b>", "world"]);
    expect(block()?.querySelector("b")).toBeNull();
    expect(screen.getByText("<b>big</b>").parentElement).toHaveAttribute("data-lit", "true");
    expect(screen.getByText("hello").parentElement).not.toHaveAttribute("data-lit");
  });

  it("leaves hidden words out and draws capitals when the style asks", () => {
    const { block } = drawLayer({}, { t: 1700 });
    expect(words(block())).toEqual(["NEXT", "ONE"]);
  });

  it("draws nothing between phrases", () => {
    const { container } = drawLayer({}, { t: 2500 });
    expect(container).toBeEmptyDOMElement();
  });

  it("centres the block on the clip's placement, in the look's typeface", () => {
    const { block } = drawLayer({ placement: 0.3, look: { ...EMPTY_LOOK, typeface: "anton" } });
    expect(top(block()?.parentElement)).toBeCloseTo(300, 6);
    expect(block()?.style.fontFamily).toContain('"Quesk Anton"');
    expect(Number.parseFloat(block()?.style.fontSize ?? "")).toBeCloseTo(50, 6);
  });

  it.each<[string, number, number, string | null]>([
    ["a word of 1,200 px in 900 px shrinks the block to 0.75", 1200, 37.5, null],
    ["a word of 2,000 px shrinks it to 0.6 and shows the notice", 2000, 30, TOO_LONG_NOTICE],
  ])("%s", (_case, wide, fontPx, notice) => {
    const { block } = drawLayer({}, { measure: (text) => (text === "<B>BIG</B>" ? wide : 100) });
    expect(Number.parseFloat(block()?.style.fontSize ?? "")).toBeCloseTo(fontPx, 6);
    expect(screen.queryByRole("status")?.textContent ?? null).toBe(notice);
  });

  it("measures again once more faces have loaded", () => {
    const fonts = Object.assign(new EventTarget(), { ready: new Promise<void>(() => undefined) });
    Object.defineProperty(document, "fonts", { value: fonts, configurable: true });
    let loaded = false;
    const { block } = drawLayer({}, { measure: (text) => (loaded && text === "<B>BIG</B>" ? 1200 : 100) });
    expect(Number.parseFloat(block()?.style.fontSize ?? "")).toBeCloseTo(50, 6);
    loaded = true;
    act(() => {
      fonts.dispatchEvent(new Event("loadingdone"));
    });
    expect(Number.parseFloat(block()?.style.fontSize ?? "")).toBeCloseTo(37.5, 6);
    Reflect.deleteProperty(document, "fonts");
  });

  it("hands a clicked word to the handler, and draws plain words without one", () => {
    const onWordClick = vi.fn();
    drawLayer({}, { onWordClick });
    fireEvent.click(screen.getByRole("button", { name: "WORLD" }));
    expect(onWordClick).toHaveBeenCalledWith(PHRASES[0].words[2]);
  });

  it("offers no handle on a clip that cannot be edited", () => {
    drawLayer();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("moving the captions", () => {
  function drawHandle(placement: number | null) {
    const onPlacement = vi.fn();
    const view = drawLayer({ placement }, { editable: true, onPlacement });
    const handle = screen.getByRole("button", { name: "Move the captions up or down" });
    const guide = () => view.container.querySelector('[data-slot="caption-guide"]');
    return { ...view, handle, guide, onPlacement };
  }

  it("names the handle and says how to use it", () => {
    const { handle } = drawHandle(null);
    expect(handle).toHaveAttribute("title", "Drag, or use the arrow keys, to move the captions");
  });

  it("follows the drag, snaps to 0.72 with a guide, and sends the rounded placement on release", () => {
    const { handle, guide, block, onPlacement } = drawHandle(0.6);
    fireEvent.pointerDown(handle, { clientY: 100, pointerId: 1 });
    fireEvent.pointerMove(handle, { clientY: 213, pointerId: 1 });
    expect(top(block()?.parentElement)).toBeCloseTo(720, 6);
    expect(top(guide())).toBeCloseTo(720, 6);
    fireEvent.pointerMove(handle, { clientY: 164.4, pointerId: 1 });
    expect(guide()).toBeNull();
    fireEvent.pointerUp(handle, { clientY: 164.4, pointerId: 1 });
    expect(onPlacement).toHaveBeenCalledExactlyOnceWith(0.664, null);
  });

  it("sends nothing after a travel of 0.0005", () => {
    const { handle, onPlacement } = drawHandle(0.3);
    fireEvent.pointerDown(handle, { clientY: 100, pointerId: 1 });
    fireEvent.pointerUp(handle, { clientY: 100.5, pointerId: 1 });
    expect(onPlacement).not.toHaveBeenCalled();
  });

  it("ignores a press of any button but the first", () => {
    const { handle, onPlacement } = drawHandle(0.3);
    fireEvent.pointerDown(handle, { clientY: 100, pointerId: 1, button: 2 });
    fireEvent.pointerUp(handle, { clientY: 300, pointerId: 1, button: 2 });
    expect(onPlacement).not.toHaveBeenCalled();
  });

  it.each<[string, number | null, number]>([
    ["ArrowUp", null, 0.71],
    ["ArrowDown", 0.3, 0.31],
    ["ArrowDown", 0.95, 0.95],
  ])("%s from %j moves to %j as one undo step", (key, placement, moved) => {
    const { handle, onPlacement } = drawHandle(placement);
    fireEvent.keyDown(handle, { key });
    expect(onPlacement).toHaveBeenCalledExactlyOnceWith(moved, CAPTION_PLACEMENT_KEY);
  });
});
