import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { standInPointerEvents } from "@/test/pointer-events";
import { makeDocument, sequenceEntry, SPAN } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { PaneChooser } from "./PaneChooser";

const twoRows = makeDocument({
  sequence: [
    sequenceEntry("clip-0", SPAN, {
      framing: {
        kind: "layout",
        layout: "split_screen",
        frame: null,
        boxes: [
          { x: 0.3, y: 0.5, zoom: 2 },
          { x: 0.7, y: 0.5, zoom: 2 },
        ],
      },
    }),
  ],
});

function stageWithChooser() {
  const opened = renderPanel(
    <div data-slot="stage" data-testid="stage">
      <div data-slot="overlay-layer" data-testid="overlays">
        <div data-testid="overlay" />
      </div>
      <PaneChooser />
    </div>,
    { document: twoRows },
  );
  screen.getByTestId("stage").getBoundingClientRect = () => ({ left: 0, top: 0, width: 90, height: 160 }) as DOMRect;
  return opened;
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  standInPointerEvents();
});

describe("choosing a pane on the stage", () => {
  it.each<[string, string, number, number | null]>([
    ["the upper pane", "overlays", 40, 1],
    ["the lower pane", "overlays", 120, 2],
    ["nothing through an overlay", "overlay", 120, null],
  ])("a press chooses %s", (_label, target, y, chosen) => {
    const { store } = stageWithChooser();
    fireEvent.pointerDown(screen.getByTestId(target), { clientX: 45, clientY: y, button: 0 });
    expect(store.snapshot().chosenPane).toBe(chosen);
  });

  it("outlines the chosen pane until framing by hand starts", () => {
    const { store } = stageWithChooser();
    act(() => store.choosePane(2));
    expect(document.querySelector("[data-pane='2']")).not.toBeNull();
    act(() => store.setReframing(true));
    expect(store.snapshot().chosenPane).toBeNull();
    expect(document.querySelector("[data-pane]")).toBeNull();
  });
});
