import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TimeRow } from "./time-ranges";
import { TimeRangesEditor } from "./TimeRangesEditor";

/** The editor over rows it keeps itself, as the form does; answers the rows as they are. */
function show(first: TimeRow[], durationMs: number | null, combined = false) {
  const held = { rows: first };
  function Form() {
    const [rows, setRows] = useState(first);
    held.rows = rows;
    return <TimeRangesEditor rows={rows} onChange={setRows} maxClips={20} durationMs={durationMs} combined={combined} />;
  }
  render(<Form />);
  return held;
}

const row = (start: string, end: string): TimeRow => ({ start, end });

// The test page has no pointer events; a mouse event carries what dragging reads.
const hadPointerEvents = "PointerEvent" in window;
beforeAll(() => {
  if (!hadPointerEvents) window.PointerEvent = class extends MouseEvent {} as typeof PointerEvent;
});
afterAll(() => {
  if (!hadPointerEvents) delete (window as Partial<typeof window>).PointerEvent;
});
const overview = () => document.querySelector("[data-slot=ranges-overview]")!;

describe("the clip ranges editor", () => {
  it("says there are no ranges yet and, while the length is unknown, shows a placeholder that cannot be dragged", () => {
    show([], null);
    expect(
      screen.getByText("No clips yet. Add one, then type its start and end or drag it along the timeline."),
    ).toBeInTheDocument();
    expect(screen.getByText("No clips named yet")).toBeInTheDocument();
    expect(overview()).toHaveTextContent("Timeline overview 0 clips");
    expect(overview()).toHaveTextContent("Reading how long the recording runs");
    expect(overview().querySelector("[data-slot=overview-placeholder]")).not.toBeNull();
    expect(screen.queryByRole("slider")).not.toBeInTheDocument();
  });

  it("numbers a bar per range that parses and counts them", () => {
    show([row("0:10", "0:20"), row("soon", ""), row("0:30", "0:50")], 60_000);
    const bars = [...overview().querySelectorAll("[data-slot=range-bar]")].map((bar) => bar.textContent);
    expect(bars).toEqual(["1", "3"]);
    expect(overview()).toHaveTextContent("Timeline overview 2 clips");
    expect(overview()).toHaveTextContent("Video duration 00:01:00 · 2 clips selected · 0:30 selected");
    expect(screen.getByText("3 clips · 30s")).toBeInTheDocument();
  });

  it.each<[string, boolean, string, string]>([
    ["ArrowRight", false, "00:00:11", "00:00:20"],
    ["ArrowLeft", true, "00:00:05", "00:00:20"],
  ])("moves a start grip with %s (Shift: %s) and writes the times back", (key, shiftKey, start, end) => {
    const held = show([row("0:10", "0:20")], 60_000);
    const [grip] = screen.getAllByRole("slider", { name: "Start of clip 1" });
    fireEvent.keyDown(grip, { key, shiftKey });
    expect(held.rows).toEqual([row(start, end)]);
  });

  it("drags a bar along the overview, showing its times while it moves", () => {
    // 60 s over the 600 pixels the overview falls back to: 100 ms a pixel.
    const held = show([row("0:10", "0:20")], 60_000);
    const bar = overview().querySelector("[data-slot=range-bar]")!;
    fireEvent.pointerDown(bar, { button: 0, clientX: 100 });
    act(() => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientX: 150 }));
    });
    expect(screen.getByRole("status")).toHaveTextContent("00:00:15 → 00:00:25");
    act(() => {
      window.dispatchEvent(new MouseEvent("pointerup"));
    });
    expect(screen.queryByRole("status")).not.toBeInTheDocument();
    expect(held.rows).toEqual([row("00:00:15", "00:00:25")]);
  });

  it("moves a row dragged by its handle below the others", () => {
    const held = show([row("0:10", "0:20"), row("0:30", "0:40")], 60_000);
    fireEvent.pointerDown(screen.getByRole("button", { name: "Move clip 1" }), { button: 0, clientY: 0 });
    act(() => {
      window.dispatchEvent(new MouseEvent("pointermove", { clientY: 500 }));
      window.dispatchEvent(new MouseEvent("pointerup"));
    });
    expect(held.rows).toEqual([row("0:30", "0:40"), row("0:10", "0:20")]);
  });

  it("offers no handle with one row", () => {
    show([row("0:10", "0:20")], 60_000);
    expect(screen.queryByRole("button", { name: "Move clip 1" })).not.toBeInTheDocument();
  });

  it("zooms in up to 64 times and fits again", () => {
    show([row("0:10", "0:20")], 60_000);
    const zoomIn = screen.getByRole("button", { name: "Zoom in" });
    expect(screen.getByRole("button", { name: "Zoom out" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Fit" })).toBeDisabled();
    for (let press = 0; press < 9; press += 1) fireEvent.click(zoomIn);
    expect(zoomIn).toBeDisabled();
    const bar = overview().querySelector<HTMLElement>("[data-slot=range-bar]")!;
    expect(bar.style.left).toBe("6400px");
    fireEvent.click(screen.getByRole("button", { name: "Fit" }));
    expect(bar.style.left).toBe("100px");
  });

  it("counts segments of one combined clip", () => {
    show([row("0:10", "0:40"), row("0:30", "0:50")], 60_000, true);
    expect(overview()).toHaveTextContent("Timeline overview 1 combined clip");
    expect(screen.getByText("2 segments · 1 combined clip · 40s")).toBeInTheDocument();
    expect(screen.getByText("Overlaps segment 1, so they're joined")).toBeInTheDocument();
  });
});
