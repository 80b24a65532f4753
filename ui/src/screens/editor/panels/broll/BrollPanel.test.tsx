import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Overlay } from "../../model/document";
import { makeDocument, overlay } from "../../model/document-fixture";
import { NOT_ALONE, TOO_WIDE_TO_SPLIT } from "../../model/overlay-rules";
import { renderPanel, TestCommands } from "../test-editor";
import { BrollPanel } from "./BrollPanel";

/** The panel among the editor's commands, over a clip with these overlays, the first b-roll chosen. */
function openPanel(overlays: Overlay[], aspectRatio = "9:16") {
  const base = makeDocument();
  const opened = renderPanel(
    <TestCommands>
      <BrollPanel />
    </TestCommands>,
    { document: { ...base, overlays, frame: { ...base.frame, aspectRatio } } },
  );
  fireEvent.click(screen.getAllByRole("button", { name: /\.png/ })[0]);
  return opened;
}

const broll = (index: number, range: { start: number; end: number }) => overlay(index, { kind: "video", range });

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the B-roll panel", () => {
  it("frames a b-roll that plays alone with the speaker below it, and says where the speaker went", () => {
    const { store } = openPanel([broll(0, { start: 0, end: 2000 }), broll(1, { start: 2000, end: 4000 })]);
    expect(store.snapshot().pane).toBe("broll");
    fireEvent.click(screen.getByRole("button", { name: "Split" }));
    expect(store.snapshot().view.overlays[0].framing).toEqual({ kind: "split" });
    expect(screen.getByRole("button", { name: "Split" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText(/The b-roll takes the top half/)).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Left half" }));
    expect(store.snapshot().view.overlays[0]).toMatchObject({ placement: "rect", area: { x: 0, width: 0.5 }, framing: null });
    expect(screen.getByText(/The speaker keeps their framing underneath/)).toBeInTheDocument();
    expect(store.snapshot().history).toEqual([
      "splitting the frame between the b-roll and the speaker",
      "putting the b-roll in the left half",
    ]);
  });

  it.each([
    [
      "b-roll that overlaps another",
      [broll(0, { start: 0, end: 2000 }), broll(1, { start: 1999, end: 4000 })],
      "9:16",
      "Picture-in-picture",
      NOT_ALONE,
    ],
    ["a split of a wide clip", [broll(0, { start: 0, end: 2000 })], "16:9", "Split", TOO_WIDE_TO_SPLIT],
  ])("refuses %s with its reason", (_label, overlays, aspectRatio, button, reason) => {
    const { store } = openPanel(overlays, aspectRatio);
    const refused = screen.getByRole("button", { name: button });
    expect(refused).toHaveAttribute("aria-disabled", "true");
    expect(refused.title).toContain(reason);
    act(() => fireEvent.click(refused));
    expect(store.snapshot().view.overlays[0].framing).toBeNull();
  });
});
