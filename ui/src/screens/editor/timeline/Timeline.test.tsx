import { IDBFactory } from "fake-indexeddb";
import { fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { makeDocument } from "../model/document-fixture";
import { VideoEditor } from "../frame/VideoEditor";
import { testPlatform } from "../panels/test-editor";
import { standInPointerEvents } from "@/test/pointer";

// A 30 s clip at 30 fps whose first words end every 400 ms; jsdom has no width, so the
// timeline stays at 12 px per second.
function openEditor() {
  installFakeBridge({ clip_spec: () => makeDocument() });
  const platform = testPlatform();
  render(<VideoEditor document={makeDocument()} platform={platform} />);
}

const lengthShown = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[1];

function drag(grip: string, dxPx: number, altKey: boolean) {
  const handle = screen.getByRole("separator", { name: grip });
  fireEvent.pointerDown(handle, { clientX: 500, button: 0, pointerId: 1 });
  fireEvent.pointerMove(handle, { clientX: 500 + dxPx, altKey, pointerId: 1 });
  fireEvent.pointerUp(handle, { clientX: 500 + dxPx, altKey, pointerId: 1 });
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
  standInPointerEvents();
});

describe("dragging a piece's grip", () => {
  it.each([
    { case: "the end two seconds earlier", grip: "End of piece 1", dxPx: -24, altKey: false, length: "00:00:28:00" },
    { case: "the start onto a word's edge 6 px away", grip: "Start of piece 1", dxPx: 4.5, altKey: false, length: "00:00:29:18" },
    { case: "the start with Alt, not snapping", grip: "Start of piece 1", dxPx: 4.5, altKey: true, length: "00:00:29:19" },
  ])("trims $case as one edit that Undo takes back", ({ grip, dxPx, altKey, length }) => {
    openEditor();
    expect(lengthShown()).toBe("00:00:30:00");
    drag(grip, dxPx, altKey);
    expect(lengthShown()).toBe(length);
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Undo trimming a clip" }));
    expect(lengthShown()).toBe("00:00:30:00");
  });

  it("shows the new length while dragging and keeps nothing after Escape", () => {
    openEditor();
    const readout = () => within(screen.getByRole("region", { name: "Timeline" })).queryByRole("status");
    const handle = screen.getByRole("separator", { name: "End of piece 1" });
    fireEvent.pointerDown(handle, { clientX: 500, button: 0, pointerId: 1 });
    fireEvent.pointerMove(handle, { clientX: 476, pointerId: 1 });
    expect(readout()).toHaveTextContent("00:00:28:00");
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.pointerUp(handle, { clientX: 476, pointerId: 1 });
    expect(readout()).toBeNull();
    expect(lengthShown()).toBe("00:00:30:00");
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });
});

describe("the ruler", () => {
  it("moves the playhead to the time under a click", () => {
    openEditor();
    fireEvent.pointerDown(screen.getByLabelText("Ruler"), { clientX: 60, button: 0, pointerId: 1 });
    expect(screen.getByLabelText("Playhead and clip length").textContent).toBe("00:00:05:00 / 00:00:30:00");
  });
});
