import { IDBFactory } from "fake-indexeddb";
import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { setMedia } from "@/test/media";
import { makeDocument } from "../model/document-fixture";
import { VideoEditor } from "./VideoEditor";
import { testPlatform } from "./test-editor";

const WIDE = "(min-width: 1024px)";

function openEditor() {
  installFakeBridge({ clip_spec: () => makeDocument() });
  const platform = testPlatform();
  return render(<VideoEditor document={makeDocument()} platform={platform} />);
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the title in the header", () => {
  it("shows the change at once when Enter keeps it", () => {
    openEditor();
    fireEvent.click(screen.getByRole("button", { name: "A title" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Clip title" }), { target: { value: "Renamed" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Clip title" }), { key: "Enter" });
    expect(screen.getByRole("button", { name: "Renamed" })).toBeInTheDocument();
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Undo renaming" })).toBeEnabled();
  });

  it("keeps nothing when Escape closes the field", () => {
    openEditor();
    fireEvent.click(screen.getByRole("button", { name: "A title" }));
    const field = screen.getByRole("textbox", { name: "Clip title" });
    fireEvent.change(field, { target: { value: "Not this" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.getByRole("button", { name: "A title" })).toBeInTheDocument();
    expect(screen.getByText("Saved")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Undo" })).toHaveAttribute("title", "Nothing to undo.");
  });

  it("names a blank title by the clip's rank", () => {
    openEditor();
    fireEvent.click(screen.getByRole("button", { name: "A title" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Clip title" }), { target: { value: "  " } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Clip title" }), { key: "Enter" });
    expect(screen.getByRole("button", { name: "Clip 1" })).toBeInTheDocument();
  });
});

describe("the layout", () => {
  it("puts the transcript beside the canvas on a wide window, resized by keys and kept", () => {
    setMedia(WIDE, true);
    localStorage.setItem("quesk.editor.size.transcript", "900");
    openEditor();
    const handle = screen.getByRole("separator", { name: "Transcript width" });
    expect(handle).toHaveAttribute("aria-valuenow", "520");
    fireEvent.keyDown(handle, { key: "ArrowLeft", shiftKey: true });
    expect(handle).toHaveAttribute("aria-valuenow", "456");
    expect(localStorage.getItem("quesk.editor.size.transcript")).toBe("456");
    expect(screen.getByRole("region", { name: "Transcript" })).toBeInTheDocument();
  });

  it("opens the transcript as a sheet on a narrow window, closed at first", () => {
    setMedia(WIDE, false);
    openEditor();
    expect(screen.queryByRole("separator", { name: "Transcript width" })).toBeNull();
    expect(screen.queryByRole("region", { name: "Transcript" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Transcript" }));
    expect(screen.getByRole("dialog", { name: "Transcript" })).toHaveTextContent("What was said, word by word.");
  });
});
