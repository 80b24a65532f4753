import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { standInPointerEvents } from "@/test/pointer-events";
import type { ClipDocument } from "../../model/document";
import type { PieceFraming } from "../../model/document-frame";
import { makeDocument, sequenceEntry, SPAN } from "../../model/document-fixture";
import { renderPanel, TestCommands } from "../../frame/test-editor";
import { BoxEditor } from "./BoxEditor";

// The room leaves a 400 × 225 px picture of the 16:9 recording under the hint and the buttons.
const PICTURE = { width: 400, height: 225 };
const twoBoxes: PieceFraming = {
  kind: "layout",
  layout: "grid",
  frame: null,
  boxes: [
    { x: 0.2, y: 0.5, zoom: 2 },
    { x: 0.7, y: 0.5, zoom: 2 },
  ],
};
const documentWith = (framing: PieceFraming) => makeDocument({ sequence: [sequenceEntry("clip-0", SPAN, { framing })] });

function placeBoxes(document: ClipDocument = documentWith(twoBoxes)) {
  const opened = renderPanel(
    <TestCommands>
      <BoxEditor width={PICTURE.width} height={PICTURE.height + 76} />
    </TestCommands>,
    { document },
  );
  act(() => opened.store.setReframing(true));
  const framing = () => opened.store.snapshot().view.sequence[0].framing;
  return { ...opened, framing };
}

const at = (x: number, y: number) => ({ clientX: x * PICTURE.width, clientY: y * PICTURE.height, button: 0, pointerId: 1 });
const picture = () => screen.getByRole("group", { name: "The recording at the playhead" });
function drag(from: Element, path: [number, number][], finish = true) {
  fireEvent.pointerDown(from, at(...path[0]));
  for (const point of path.slice(1)) fireEvent.pointerMove(picture(), at(...point));
  if (finish) fireEvent.pointerUp(picture(), at(...path.at(-1)!));
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  standInPointerEvents();
});

describe("placing boxes on the recording", () => {
  it("moves a box by dragging it, as one step however far it goes", () => {
    const { store, framing, playback } = placeBoxes();
    expect(screen.getByText("Drag a box to move it, or a corner to resize it. Esc when done.")).toBeVisible();
    drag(screen.getByRole("group", { name: "Box 1" }), [
      [0.2, 0.5],
      [0.25, 0.45],
      [0.3, 0.4],
    ]);
    expect(framing()).toMatchObject({ boxes: [{ x: 0.3, y: 0.4, zoom: 2 }, twoBoxes.boxes![1]] });
    expect(store.snapshot().history).toEqual(["moving a box"]);
    expect(playback.state.playing).toBe(false);
  });

  it("resizes a box by a corner, keeping its shape and the opposite corner", () => {
    const { store, framing } = placeBoxes();
    // Box 1 of two rows is 1.125 wide for 1 high: at zoom 2 its window is 0.31640625 × 0.5 of the recording.
    const left = 0.2 - 0.31640625 / 2;
    drag(screen.getByRole("presentation", { name: "Resize box 1 from the bottom right corner" }), [
      [left + 0.31640625, 0.75],
      [left + 0.31640625 / 2, 0.5],
    ]);
    expect(framing()).toMatchObject({ boxes: [{ x: expect.closeTo(left + 0.31640625 / 4, 4), y: 0.375, zoom: 4 }, {}] });
    expect(store.snapshot().history).toEqual(["resizing a box"]);
  });

  it("puts the box back when Escape is pressed during a drag, and stays framing by hand", () => {
    const { store, framing } = placeBoxes();
    drag(
      screen.getByRole("group", { name: "Box 2" }),
      [
        [0.7, 0.5],
        [0.5, 0.5],
      ],
      false,
    );
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerUp(picture(), at(0.5, 0.5));
    expect(framing()).toEqual(twoBoxes);
    expect(store.snapshot().history).toEqual([]);
    expect(store.snapshot().reframing).toBe(true);
  });

  it("adds and removes boxes through their commands", () => {
    const { framing } = placeBoxes();
    fireEvent.click(screen.getByRole("button", { name: "Add box" }));
    expect(framing()).toMatchObject({ boxes: [{}, {}, { x: 0.5, y: 0.5, zoom: 1 }] });
    fireEvent.click(screen.getByRole("button", { name: "Remove box 1" }));
    expect(framing()).toMatchObject({ boxes: [twoBoxes.boxes![1], { x: 0.5, y: 0.5, zoom: 1 }] });
  });

  it("moves what a filled cut keeps in view", () => {
    const { store, framing } = placeBoxes(documentWith({ kind: "fill", x: 0.5, y: 0.5 }));
    expect(screen.getByText("Drag the box to choose what Fill keeps in view. Esc when done.")).toBeVisible();
    expect(screen.queryByRole("button", { name: "Add box" })).toBeNull();
    drag(screen.getByRole("group", { name: "What Fill keeps in view" }), [
      [0.5, 0.5],
      [0.9, 0.5],
    ]);
    // The 9:16 window is 0.31640625 of the width, so its centre stops that half short of the edge.
    expect(framing()).toEqual({ kind: "fill", x: 0.8418, y: 0.5 });
    expect(store.snapshot().history).toEqual(["moving what Fill keeps in view"]);
  });
});
