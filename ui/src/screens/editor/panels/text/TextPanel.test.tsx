import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderPanel } from "../../frame/test-editor";
import { BOX_COLOUR } from "./text-rules";
import { TextPanel } from "./TextPanel";

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the Text panel", () => {
  it("adds a line at the clip's very end that keeps its length, chooses it and gives it a box", () => {
    const { store, playback } = renderPanel(<TextPanel />);
    act(() => store.setPane("text"));
    act(() => playback.seek(30_000));
    fireEvent.click(screen.getByRole("button", { name: "Add a line" }));
    const [line] = store.snapshot().view.overlays;
    expect(line).toMatchObject({ kind: "text", text: "Say something", range: { start: 29_500, end: 30_000 } });
    expect(store.snapshot()).toMatchObject({ selection: { kind: "overlay", id: line.id }, pane: "text", undoing: "adding text" });
    expect(screen.getByRole("button", { name: /Say something/, pressed: true })).toBeInTheDocument();

    fireEvent.click(screen.getByRole("switch", { name: "A box behind it" }));
    expect(store.snapshot().view.overlays[0].look?.background).toBe(BOX_COLOUR);
    expect(screen.getByRole("switch", { name: "A box behind it" })).toBeChecked();
    expect(store.snapshot().history).toEqual(["adding text", "restyling text"]);
  });

  it("draws a line's words as text in the list", () => {
    const { store } = renderPanel(<TextPanel />);
    fireEvent.click(screen.getByRole("button", { name: "Quote" }));
    const [line] = store.snapshot().view.overlays;
    act(() => store.run({ kind: "overlays", overlays: [{ ...line, text: "<b>bold</b>" }], describing: "changing text" }));
    expect(screen.getByText("<b>bold</b>")).toBeInTheDocument();
    expect(document.querySelector("b")).toBeNull();
  });

  it("holds every addition while the Text track is locked, and says why", () => {
    const { store } = renderPanel(<TextPanel />);
    act(() => store.toggleLock("text"));
    expect(screen.getByRole("button", { name: "Add a line" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Title card" })).toBeDisabled();
    expect(screen.getByText("The Text track is locked.")).toBeInTheDocument();
  });
});
