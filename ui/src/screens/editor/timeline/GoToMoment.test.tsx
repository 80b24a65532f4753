import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderEditor } from "../frame/test-editor";

// A 30 s clip at 30 fps.
const playhead = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[0];

describe("Go to a moment", () => {
  it.each([
    ["seconds", "12.5", "Enter", false, "00:00:12:15"],
    ["a timecode", "00:00:03:10", "Enter", false, "00:00:03:10"],
    ["a moment past the clip's end", "31", "Enter", true, "00:00:00:00"],
    ["a text that is not a time", "soon", "Enter", true, "00:00:00:00"],
    ["Escape", "12", "Escape", false, "00:00:00:00"],
  ])("moves the playhead for %s only when it reads", (_label, typed, key, invalid, shown) => {
    renderEditor();
    fireEvent.click(screen.getByRole("button", { name: /^Go to a moment/ }));
    const field = screen.getByRole("textbox", { name: "Go to timecode" });
    fireEvent.change(field, { target: { value: typed } });
    expect(field).toHaveAttribute("aria-invalid", String(invalid));
    fireEvent.keyDown(field, { key });
    // A time that does not read keeps the field open; Escape leaves it.
    if (invalid) fireEvent.keyDown(screen.getByRole("textbox", { name: "Go to timecode" }), { key: "Escape" });
    expect(playhead()).toBe(shown);
  });
});
