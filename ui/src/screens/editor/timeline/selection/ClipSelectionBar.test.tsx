import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { pick } from "@/test/select";
import { standInPointerEvents } from "@/test/pointer-events";
import { makeDocument } from "../../model/document-fixture";
import { renderEditor } from "../../frame/test-editor";
import { TRACK_HEADER_PX } from "../../model/timeline-view";

// A 30 s clip at 30 fps; jsdom has no width, so the timeline stays at 12 px per second.
const bar = () => within(screen.getByRole("group", { name: "Clip selection" }));
const readouts = () => ["Start time", "End time", "Duration"].map((label) => bar().getByLabelText(label).textContent);
const playheadTo = (px: number) =>
  fireEvent.pointerDown(screen.getByLabelText("Ruler"), { clientX: TRACK_HEADER_PX + px, button: 0, pointerId: 1 });
const playhead = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[0];

beforeAll(standInPointerEvents);

describe("the Clip selection bar", () => {
  it("sets In and Out from the playhead, only on the side of the range it stands, and Select all takes the whole clip", () => {
    renderEditor();
    expect(readouts()).toEqual(["00:00:00.000", "00:00:30.000", "00:00:30.000"]);
    expect(bar().getByRole("button", { name: "Set End Time" })).toBeDisabled();

    playheadTo(60);
    fireEvent.click(bar().getByRole("button", { name: "Set End Time" }));
    expect(readouts()).toEqual(["00:00:00.000", "00:00:05.000", "00:00:05.000"]);
    expect(bar().getByRole("button", { name: "Set Start Time" })).toBeDisabled();

    playheadTo(24);
    fireEvent.click(bar().getByRole("button", { name: "Set Start Time" }));
    expect(readouts()).toEqual(["00:00:02.000", "00:00:05.000", "00:00:03.000"]);

    fireEvent.click(bar().getByRole("button", { name: "Select all" }));
    expect(readouts()).toEqual(["00:00:00.000", "00:00:30.000", "00:00:30.000"]);
  });

  it("keeps the chosen format, and forgets a stored one that is no longer offered", async () => {
    localStorage.setItem("quesk.editor.export.choice", "gone");
    renderEditor();
    const format = bar().getByRole("combobox", { name: "Export format" });
    expect(format).toHaveTextContent("As the clip is");
    expect(localStorage.getItem("quesk.editor.export.choice")).toBe("");
    await pick("Export format", "YouTube · MP4 · 1080p");
    expect(localStorage.getItem("quesk.editor.export.choice")).toBe("youtube");
  });
});

describe("the Selection lane", () => {
  it.each([
    ["End", false, "00:00:30.000"],
    ["ArrowLeft", false, "00:00:04.967"],
    ["ArrowLeft", true, "00:00:04.667"],
    ["ArrowRight", false, "00:00:05.033"],
  ])("moves Out with %s (Shift %s) by frames, leaving the playhead", (key, shiftKey, end) => {
    renderEditor();
    playheadTo(60);
    fireEvent.click(bar().getByRole("button", { name: "Set End Time" }));
    const handle = screen.getByRole("slider", { name: "Clip selection end" });
    fireEvent.keyDown(handle, { key, shiftKey });
    expect(bar().getByLabelText("End time")).toHaveTextContent(end);
    expect(handle).toHaveAttribute("aria-valuetext", end);
    expect(playhead()).toBe("00:00:05:00");
  });

  it("offers the export in its menu", () => {
    renderEditor();
    fireEvent.contextMenu(screen.getByRole("slider", { name: "Clip selection start" }));
    expect(screen.getByRole("menuitem", { name: "Export Selected Clip" })).toBeInTheDocument();
  });

  it("keeps In before Out when dragged past it", () => {
    renderEditor();
    playheadTo(60);
    fireEvent.click(bar().getByRole("button", { name: "Set End Time" }));
    const handle = screen.getByRole("slider", { name: "Clip selection start" });
    fireEvent.pointerDown(handle, { clientX: 0, button: 0, pointerId: 1 });
    fireEvent.pointerMove(handle, { clientX: 120, pointerId: 1 });
    fireEvent.pointerUp(handle, { pointerId: 1 });
    expect(bar().getByLabelText("Start time")).toHaveTextContent("00:00:04.999");
  });
});

describe("Export Selected Clip", () => {
  it("exports the range in the chosen format, showing how far it has got", async () => {
    let finish: (answer: unknown) => void = () => undefined;
    const fake = renderEditor(makeDocument(), {
      export_clips: () => new Promise((resolve) => (finish = resolve)),
      reveal_path: () => null,
      "plugin:app|facilities": () => ({ window: true, page_chooses: false }),
    });
    playheadTo(60);
    fireEvent.click(bar().getByRole("button", { name: "Set End Time" }));
    await pick("Export format", "YouTube · MP4 · 1080p");
    fireEvent.click(screen.getByRole("button", { name: "Export Selected Clip" }));
    await screen.findByRole("button", { name: "Exporting…" });
    expect(fake.callsOf("export_clips")).toEqual([
      expect.objectContaining({
        settings: expect.objectContaining({ height: 1080, watermark: true, range_start_ms: 0, range_end_ms: 5000 }),
      }),
    ]);
    expect(screen.getByRole("slider", { name: "Clip selection end" }).closest("[inert]")).not.toBeNull();

    act(() => fake.emit("render:progress", { project: "4f1d2c3b-0000-4000-8000-000000000001", rank: 1, fraction: 0.5 }));
    expect(screen.getByRole("button", { name: "Exporting 50%" })).toBeDisabled();
    expect(screen.getByRole("progressbar", { name: "How far the export has got" })).toBeInTheDocument();

    await act(async () => finish({ directory: "/exports", clips: [{ path: "/exports/1.mp4" }] }));
    expect(await screen.findByRole("button", { name: "Export Selected Clip" })).toBeEnabled();
    expect(fake.callsOf("reveal_path")).toEqual([{ path: "/exports/1.mp4" }]);
  });
});
