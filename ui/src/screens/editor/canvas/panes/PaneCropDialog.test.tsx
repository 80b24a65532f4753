import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipDocument } from "../../model/document";
import type { PieceFraming } from "../../model/document-frame";
import { makeDocument, sequenceEntry, SPAN } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { PaneCropDialog } from "./PaneCropDialog";

const twoBoxes: PieceFraming = {
  kind: "layout",
  layout: "grid",
  frame: null,
  boxes: [
    { x: 0.3, y: 0.5, zoom: 2 },
    { x: 0.7, y: 0.5, zoom: 2 },
  ],
};
const documentWith = (framing: PieceFraming) => makeDocument({ sequence: [sequenceEntry("clip-0", SPAN, { framing })] });

function cropPane(number: number, document: ClipDocument = documentWith(twoBoxes)) {
  const opened = renderPanel(<PaneCropDialog />, { document });
  act(() => opened.store.cropPane(number));
  const framing = () => opened.store.snapshot().view.sequence[0].framing;
  return { ...opened, framing };
}

const recording = () => screen.getByRole("group", { name: "The recording with the pane's box" });
const press = (key: string, shiftKey = false) => fireEvent.keyDown(recording(), { key, shiftKey });
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

beforeEach(() => vi.stubGlobal("indexedDB", new IDBFactory()));

describe("cropping a pane", () => {
  it("moves the box by the arrow keys, further with Shift, and applies it as one step", () => {
    const { store, framing } = cropPane(2);
    expect(screen.getByRole("dialog", { name: "Crop pane 2" })).toBeVisible();
    expect(screen.getByText("The frame as it will look, with this pane")).toBeVisible();
    press("ArrowLeft");
    press("ArrowLeft");
    press("ArrowDown", true);
    expect(store.snapshot().history).toEqual([]);
    click("Apply");
    expect(framing()).toMatchObject({
      kind: "layout",
      layout: "grid",
      boxes: [twoBoxes.boxes![0], { x: 0.68, y: 0.55, zoom: 2 }],
    });
    expect(store.snapshot().history).toEqual(["cropping a pane"]);
    expect(store.snapshot().croppingPane).toBeNull();
  });

  it.each<[string, string]>([
    ["Reset puts the box back as it was", "Reset"],
    ["Cancel keeps nothing", "Cancel"],
  ])("%s", (_label, button) => {
    const { store, framing } = cropPane(1);
    press("ArrowRight", true);
    click(button);
    if (button === "Reset") click("Apply");
    expect(framing()).toEqual(twoBoxes);
    expect(store.snapshot().croppingPane).toBeNull();
  });

  it("offers the pane's own shape and common ones as ratios, and crops to the one chosen", () => {
    const { framing } = cropPane(1);
    const shape = screen.getByRole("combobox", { name: "Shape" });
    // Two rows of a 9:16 frame make panes of 1080 × 960.
    expect([...shape.querySelectorAll("option")].map((option) => option.textContent)).toEqual([
      "9:8",
      "9:16",
      "3:4",
      "4:5",
      "1:1",
      "4:3",
      "16:9",
    ]);
    fireEvent.change(shape, { target: { value: "4" } });
    click("Apply");
    expect(framing()).toMatchObject({ boxes: [{ x: 0.3, y: 0.5, zoom: 2, shape: 1 }, twoBoxes.boxes![1]] });
  });

  it("chooses what Fill keeps in view, with no shape to choose", () => {
    const { framing } = cropPane(1, documentWith({ kind: "fill", x: 0.5, y: 0.5 }));
    expect(screen.getByRole("dialog", { name: "Choose what Fill keeps in view" })).toBeVisible();
    expect(screen.queryByRole("combobox", { name: "Shape" })).toBeNull();
    press("ArrowUp");
    press("ArrowRight", true);
    click("Apply");
    // The window fills the recording's height, so it cannot move up.
    expect(framing()).toEqual({ kind: "fill", x: 0.55, y: 0.5 });
  });

  it("says why a clip framed by hand as one window has no pane to crop", () => {
    const document = makeDocument();
    cropPane(1, { ...document, frame: { ...document.frame, manual: { zoom: 1, keyframes: [], automatic: "active_speaker" } } });
    expect(screen.getByText("This clip is framed by hand as one window, so there is no pane to crop.")).toBeVisible();
    expect(screen.queryByRole("button", { name: "Apply" })).toBeNull();
  });
});
