import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SEARCH_SETTLE_MS, SearchBox } from "./search-box";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function setUp() {
  const reported: string[] = [];
  render(<SearchBox label="Search your library" value="" onChange={(text) => reported.push(text)} />);
  return { reported, box: screen.getByRole("searchbox", { name: "Search your library" }) };
}

const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("the search box", () => {
  it("reports the text 250 ms after the last keystroke", () => {
    const { reported, box } = setUp();
    fireEvent.change(box, { target: { value: "mi" } });
    wait(SEARCH_SETTLE_MS - 1);
    fireEvent.change(box, { target: { value: "mix" } });
    wait(SEARCH_SETTLE_MS - 1);
    expect(reported).toEqual([]);
    wait(1);
    expect(reported).toEqual(["mix"]);
  });

  it("reports nothing for text cleared before it settled", () => {
    const { reported, box } = setUp();
    fireEvent.change(box, { target: { value: "mix" } });
    wait(100);
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    wait(SEARCH_SETTLE_MS);
    expect(reported).toEqual([]);
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
  });

  it("clears a non-empty box on Escape", () => {
    const { reported, box } = setUp();
    fireEvent.change(box, { target: { value: "mix" } });
    wait(SEARCH_SETTLE_MS);
    fireEvent.keyDown(box, { key: "Escape" });
    expect(box).toHaveValue("");
    wait(SEARCH_SETTLE_MS);
    expect(reported).toEqual(["mix", ""]);
  });
});
