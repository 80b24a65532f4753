import { IDBFactory } from "fake-indexeddb";
import { fireEvent, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipDocument } from "../model/document";
import { makeDocument } from "../model/document-fixture";
import { renderPanel, TestCommands } from "../frame/test-editor";
import { CanvasBar } from "./CanvasBar";

const base = makeDocument();
const heldStill: ClipDocument = {
  ...base,
  frame: {
    ...base.frame,
    manual: { zoom: 1, automatic: "active_speaker", keyframes: [{ sourceMs: 12_000, x: 0.5, y: 0.5, punch: 1 }] },
  },
};

function bar(document: ClipDocument) {
  const opened = renderPanel(
    <TestCommands>
      <CanvasBar transcriptOpen={false} onTranscript={vi.fn()} />
    </TestCommands>,
    { document },
  );
  return opened;
}

beforeEach(() => vi.stubGlobal("indexedDB", new IDBFactory()));

describe("the tracker menu", () => {
  it.each<[string, ClipDocument, string, string, string]>([
    ["the engine tracks", base, "Tracker: ON", "Tracker: OFF", "holding the framing still"],
    ["the picture is held still", heldStill, "Tracker: OFF", "Tracker: ON", "handing the framing back"],
  ])("says whether %s and runs the other command", (_label, document, title, other, describing) => {
    const { store } = bar(document);
    fireEvent.keyDown(screen.getByRole("button", { name: title }), { key: "Enter" });
    fireEvent.click(screen.getByRole("menuitem", { name: new RegExp(`^${other}`) }));
    expect(store.snapshot().history).toEqual([describing]);
  });
});
