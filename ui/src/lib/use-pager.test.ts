import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type PageAnswer, QUERY_SETTLE_MS, usePager } from "./use-pager";

interface Asked {
  cursor: string | null;
  query: string;
  resolve: (answer: PageAnswer<string>) => void;
  reject: (failure: unknown) => void;
}

// Each load waits until the test answers it.
function loader() {
  const asked: Asked[] = [];
  const load = (cursor: string | null, query: string) =>
    new Promise<PageAnswer<string>>((resolve, reject) => asked.push({ cursor, query, resolve, reject }));
  return { asked, load };
}

// jsdom has no IntersectionObserver: this one lets the test bring the sentinel into view.
let intersect: () => void = () => undefined;
class InView {
  constructor(private readonly callback: (entries: { isIntersecting: boolean }[]) => void) {}
  observe() {
    intersect = () => this.callback([{ isIntersecting: true }]);
  }
  disconnect() {}
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal("IntersectionObserver", InView);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("the shared pager", () => {
  it("asks at once when opened or emptied, and 300 ms after a typed query settles", async () => {
    const { asked, load } = loader();
    const { result } = renderHook(() => usePager<string, PageAnswer<string>>(load));
    await settle();
    expect(asked.map((a) => a.query)).toEqual([""]);

    act(() => result.current.setQuery("mix"));
    await settle(QUERY_SETTLE_MS - 1);
    expect(asked).toHaveLength(1);
    await settle(1);
    expect(asked.map((a) => [a.cursor, a.query])).toEqual([
      [null, ""],
      [null, "mix"],
    ]);

    act(() => result.current.setQuery(""));
    await settle();
    expect(asked.at(-1)?.query).toBe("");
  });

  it("drops the answers of older generations", async () => {
    const { asked, load } = loader();
    const { result } = renderHook(() => usePager<string, PageAnswer<string>>(load));
    await settle();
    act(() => result.current.setQuery("b"));
    await settle(QUERY_SETTLE_MS);
    await act(async () => asked[1].resolve({ assets: ["new"], next_cursor: null }));
    await act(async () => asked[0].resolve({ assets: ["old"], next_cursor: "2" }));
    expect(result.current.items).toEqual(["new"]);
    expect(result.current.canLoadMore).toBe(false);
  });

  it("appends later pages, asking for none while one loads, and stops at a failure", async () => {
    const { asked, load } = loader();
    const { result } = renderHook(() => usePager<string, PageAnswer<string>>(load));
    await settle();
    act(() => result.current.sentinel(document.createElement("div")));
    await act(async () => asked[0].resolve({ assets: ["a"], next_cursor: "2" }));

    act(() => intersect());
    act(() => intersect());
    expect(asked.map((a) => a.cursor)).toEqual([null, "2"]);
    await act(async () => asked[1].resolve({ assets: ["b"], next_cursor: "3" }));
    expect(result.current.items).toEqual(["a", "b"]);

    act(() => intersect());
    await act(async () => asked[2].reject("The local record is invalid."));
    expect(result.current.failure).toBe("The local record is invalid.");
    expect(result.current.canLoadMore).toBe(false);
    act(() => intersect());
    expect(asked).toHaveLength(3);
  });
});
