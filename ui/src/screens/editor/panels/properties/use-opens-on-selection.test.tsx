import { IDBFactory } from "fake-indexeddb";
import { act } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument, marker } from "../../model/document-fixture";
import { renderPanel } from "../../frame/test-editor";
import { useOpensPropertiesOnSelection } from "./use-opens-on-selection";

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

function Opener({ wide }: { wide: boolean }) {
  useOpensPropertiesOnSelection(wide);
  return null;
}

const document = makeDocument({ markers: [marker(0), marker(1)] });

describe("Properties opening by itself", () => {
  it("opens for a new selection on a wide window, and stays closed once closed until the selection changes", () => {
    const { store } = renderPanel(<Opener wide />, { document });
    act(() => store.select({ kind: "overlay", id: "marker-0" }));
    expect(store.snapshot().pane).toBe("inspector");
    act(() => store.setPane(null));
    act(() => store.setSnapping(false));
    expect(store.snapshot().pane).toBeNull();
    act(() => store.select({ kind: "overlay", id: "marker-1" }));
    expect(store.snapshot().pane).toBe("inspector");
    act(() => store.select({ kind: "overlay", id: "marker-0" }));
    expect(store.snapshot().pane).toBe("inspector");
    act(() => store.select({ kind: "none" }));
    act(() => store.setPane(null));
    act(() => store.select({ kind: "none" }));
    expect(store.snapshot().pane).toBeNull();
  });

  it.each([
    { case: "a narrow window", wide: false, openBefore: null },
    { case: "another tool open when selecting", wide: true, openBefore: "audio" },
  ])("does not open on $case", ({ wide, openBefore }) => {
    const { store } = renderPanel(<Opener wide={wide} />, { document });
    act(() => store.setPane(openBefore));
    act(() => store.select({ kind: "overlay", id: "marker-0" }));
    expect(store.snapshot().pane).toBeNull();
  });
});
