import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { makeDocument, overlay } from "../model/document-fixture";
import { renderEditor } from "../frame/test-editor";
import { TextEditField } from "./TextEditField";

const line = overlay(0, {
  kind: "text",
  path: null,
  url: null,
  text: "Book now",
  size: 0.06,
  color: "#ffffff",
  placement: "rect",
  area: { x: 0.1, y: 0.35, width: 0.8, height: 0.14 },
  range: { start: 0, end: 4_000 },
});

/** The editor on a clip with one line of text showing, retyped from a double click on the stage. */
function retype() {
  renderEditor(makeDocument({ overlays: [line] }));
  const box = document.querySelector<HTMLElement>('[data-slot="overlay-handle"][data-target-id="overlay-0"]');
  if (!box) throw new Error("The line of text has no box on the stage.");
  fireEvent.doubleClick(box);
  const field = screen.getByRole("textbox", { name: "What the text says" });
  expect(field).toHaveFocus();
  return field;
}

const shownText = () => screen.getByRole("group", { name: /^Text: / }).getAttribute("aria-label");

describe("retyping a line of text on the stage", () => {
  const enter = (field: HTMLElement) => fireEvent.keyDown(field, { key: "Enter" });
  it.each([
    ["Enter keeps the words", "Book today", enter, "Book today", true],
    ["leaving the field keeps them", "Book today", (field: HTMLElement) => fireEvent.blur(field), "Book today", true],
    [
      "Escape leaves the line as it was",
      "Book today",
      (field: HTMLElement) => fireEvent.keyDown(field, { key: "Escape" }),
      "Book now",
      false,
    ],
    ["blank words change nothing", "  ", enter, "Book now", false],
  ])("%s", (_, typed, end, kept, edited) => {
    const field = retype();
    fireEvent.change(field, { target: { value: typed } });
    end(field);
    expect(screen.queryByRole("textbox", { name: "What the text says" })).toBeNull();
    expect(shownText()).toBe(`Text: ${kept}`);
    const undo = screen.getByRole("button", { name: /^Undo/ });
    if (edited) expect(undo).toHaveAccessibleName("Undo changing a text");
    else expect(undo).toBeDisabled();
  });

  it("keeps Shift+Enter as a new line", () => {
    const field = retype();
    expect(fireEvent.keyDown(field, { key: "Enter", shiftKey: true })).toBe(true);
    expect(field).toBeInTheDocument();
  });

  it.each([
    ["O", "KeyO"],
    ["L", "KeyL"],
    ["S", "KeyS"],
    [" ", "Space"],
    ["Delete", "Delete"],
    ["ArrowLeft", "ArrowLeft"],
  ])("types %s into the field instead of running its shortcut", (key, code) => {
    const field = retype();
    // The key map takes every key it has a binding for away from the page; a typed one stays the field's.
    expect(fireEvent.keyDown(field, { key: key.length === 1 ? key.toLowerCase() : key, code })).toBe(true);
    expect(field).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Undo" })).toBeDisabled();
  });
});

describe("a field taken away before it ends", () => {
  it.each([
    ["keeps words typed in it", "Book today", ["Book today"]],
    ["says nothing when nothing was typed", "Book now", []],
  ])("%s", (_, typed, kept) => {
    const done = vi.fn();
    const { unmount } = render(<TextEditField text="Book now" onDone={done} />);
    fireEvent.change(screen.getByRole("textbox", { name: "What the text says" }), { target: { value: typed } });
    unmount();
    expect(done.mock.calls).toEqual(kept.map((words) => [words]));
  });

  it("is not kept again once Escape has ended it", () => {
    const done = vi.fn();
    const { unmount } = render(<TextEditField text="Book now" onDone={done} />);
    const field = screen.getByRole("textbox", { name: "What the text says" });
    fireEvent.change(field, { target: { value: "Book today" } });
    fireEvent.keyDown(field, { key: "Escape" });
    unmount();
    expect(done.mock.calls).toEqual([[null]]);
  });
});
