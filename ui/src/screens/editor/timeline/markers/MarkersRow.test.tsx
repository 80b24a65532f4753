import { fireEvent, screen, within } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { pick } from "@/test/select";
import { standInPointerEvents } from "@/test/pointer-events";
import { makeDocument, marker } from "../../model/document-fixture";
import { renderEditor } from "../../frame/test-editor";

// A 30 s clip at 30 fps; jsdom has no width, so the timeline stays at 12 px per second.
const openWithMarkers = () =>
  renderEditor(makeDocument({ markers: [marker(0, { atMs: 1000, name: "Intro" }), marker(1, { atMs: 5000, name: "" })] }));

const row = () => within(screen.getByRole("list", { name: "Markers" }));
const shown = () =>
  row()
    .getAllByRole("button")
    .map((button) => button.getAttribute("aria-label"));
const playhead = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[0];

function drag(name: string, dxPx: number, { escape = false } = {}) {
  const handle = row().getByRole("button", { name });
  fireEvent.pointerDown(handle, { clientX: 100, button: 0, pointerId: 1 });
  fireEvent.pointerMove(handle, { clientX: 100 + dxPx, altKey: true, pointerId: 1 });
  if (escape) fireEvent.keyDown(window, { key: "Escape" });
  fireEvent.pointerUp(handle, { clientX: 100 + dxPx, pointerId: 1 });
}

beforeAll(standInPointerEvents);

describe("the markers row", () => {
  it("shows each marker by its name, else its category, with its note as the tip", () => {
    renderEditor(makeDocument({ markers: [marker(0, { name: "", category: "hook", description: "Open on this" })] }));
    expect(row().getByRole("button", { name: "Hook marker" })).toHaveAttribute("title", "Hook marker: Open on this");
  });

  it("selects a pressed marker and moves the playhead to it; a drag moves it as one edit that Undo takes back", () => {
    openWithMarkers();
    drag("Intro", 0);
    expect(playhead()).toBe("00:00:01:00");
    expect(row().getByRole("button", { name: "Intro" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("Saved")).toBeInTheDocument();

    drag("Intro", 60);
    expect(shown()).toEqual(["General marker", "Intro"]);
    expect(row().getByRole("button", { name: "Intro" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "Undo moving a marker" }));
    expect(shown()).toEqual(["Intro", "General marker"]);
  });

  it("adds a marker at the time under the pointer from the row's own menu", () => {
    openWithMarkers();
    fireEvent.contextMenu(screen.getByRole("list", { name: "Markers" }), { clientX: 36 });
    fireEvent.click(screen.getByRole("menuitem", { name: "Add marker here" }));
    expect(shown()).toEqual(["Intro", "General marker", "General marker"]);
    expect(row().getAllByRole("button")[1]).toHaveAttribute("aria-pressed", "true");
  });

  it("draws a marker stored past the clip's end at the end, its length cut there, and goes there when pressed", () => {
    renderEditor(makeDocument({ markers: [marker(0, { atMs: 40_000, durationMs: 5000, name: "Late" })] }));
    const late = row().getByRole("button", { name: "Late" });
    // 30 s at 12 px per second.
    expect(late.parentElement).toHaveStyle({ left: "360px" });
    expect(late.querySelector("[aria-hidden]")).toBeNull();
    drag("Late", 0);
    expect(playhead()).toBe("00:00:30:00");
    fireEvent.keyDown(late, { key: "F2" });
    expect(within(screen.getByRole("dialog", { name: "Marker" })).getByLabelText("At")).toHaveValue("00:00:30:00");
  });

  it("keeps the marker where it was when Escape ends the drag", () => {
    openWithMarkers();
    drag("Intro", 60, { escape: true });
    expect(shown()).toEqual(["Intro", "General marker"]);
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });
});

describe("the Marker dialog", () => {
  it("refuses a moment outside the clip, then saves what was typed as one change", async () => {
    openWithMarkers();
    fireEvent.doubleClick(row().getByRole("button", { name: "General marker" }));
    const dialog = within(screen.getByRole("dialog", { name: "Marker" }));
    fireEvent.change(dialog.getByLabelText("At"), { target: { value: "45" } });
    fireEvent.click(dialog.getByRole("button", { name: "Save" }));
    expect(dialog.getByText("Not a moment inside this clip.")).toBeInTheDocument();
    expect(dialog.getByLabelText("At")).toHaveAttribute("aria-invalid", "true");

    fireEvent.change(dialog.getByLabelText("At"), { target: { value: "0.5" } });
    fireEvent.change(dialog.getByLabelText("Name"), { target: { value: "  Cold open " } });
    fireEvent.change(dialog.getByLabelText("Lasts (seconds)"), { target: { value: "2" } });
    await pick("What it is for", "Hook");
    fireEvent.click(dialog.getByRole("button", { name: "Save" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(shown()).toEqual(["Cold open", "Intro"]);
    expect(screen.getByRole("button", { name: "Undo changing a marker" })).toBeEnabled();
  });

  it("refuses a length that runs past the clip's end", () => {
    openWithMarkers();
    fireEvent.doubleClick(row().getByRole("button", { name: "Intro" }));
    const dialog = within(screen.getByRole("dialog", { name: "Marker" }));
    fireEvent.change(dialog.getByLabelText("Lasts (seconds)"), { target: { value: "29.5" } });
    fireEvent.click(dialog.getByRole("button", { name: "Save" }));
    expect(dialog.getByLabelText("Lasts (seconds)")).toHaveAttribute("aria-invalid", "true");
    expect(screen.getByText("Saved")).toBeInTheDocument();
  });

  it.each([
    ["F2 on the marker", () => fireEvent.keyDown(row().getByRole("button", { name: "Intro" }), { key: "F2" })],
    [
      "Edit marker… from its menu",
      () => {
        fireEvent.contextMenu(row().getByRole("button", { name: "Intro" }));
        fireEvent.click(screen.getByRole("menuitem", { name: "Edit marker…" }));
      },
    ],
  ])("opens from %s, and Delete marker removes it", (_label, open) => {
    openWithMarkers();
    open();
    const dialog = within(screen.getByRole("dialog", { name: "Marker" }));
    expect(dialog.getByLabelText("Name")).toHaveValue("Intro");
    fireEvent.click(dialog.getByRole("button", { name: "Delete marker" }));
    expect(shown()).toEqual(["General marker"]);
    expect(screen.getByRole("button", { name: "Undo removing a marker" })).toBeEnabled();
  });
});
