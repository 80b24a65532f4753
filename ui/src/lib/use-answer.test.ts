import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useAnswer, useLatest } from "./use-answer";

/** A question whose answer the test gives when it likes. */
function question<T>() {
  const asked: { resolve: (answer: T) => void; reject: (failure: unknown) => void; signal: AbortSignal }[] = [];
  const ask = (signal: AbortSignal) => new Promise<T>((resolve, reject) => asked.push({ resolve, reject, signal }));
  return { ask, asked };
}

describe("an answer a later one may overtake", () => {
  it("keeps only the answer to the latest question, and aborts the one overtaken", async () => {
    const { ask, asked } = question<string>();
    const { result, rerender } = renderHook(({ id }) => useAnswer(ask, [id]), { initialProps: { id: 1 } });
    rerender({ id: 2 });
    expect(asked.map(({ signal }) => signal.aborted)).toEqual([true, false]);
    await act(async () => asked[1].resolve("second"));
    await act(async () => asked[0].resolve("first"));
    expect(result.current.answer).toBe("second");
  });

  it("keeps the last answer through a failure, clears the failure with the next answer, and takes a replacement", async () => {
    const { ask, asked } = question<string>();
    const { result, rerender } = renderHook(({ id }) => useAnswer(ask, [id]), { initialProps: { id: 1 } });
    await act(async () => asked[0].resolve("first"));
    rerender({ id: 2 });
    await act(async () => asked[1].reject("the library could not be read"));
    expect(result.current).toMatchObject({ answer: "first", failure: "the library could not be read" });
    rerender({ id: 3 });
    await act(async () => asked[2].resolve("third"));
    expect(result.current).toMatchObject({ answer: "third", failure: null });
    act(() => result.current.replace("changed"));
    expect(result.current.answer).toBe("changed");
  });

  it("drops an answer that arrives after the asker has gone", async () => {
    const { ask, asked } = question<string>();
    const { unmount } = renderHook(() => useAnswer(ask, []));
    unmount();
    expect(asked[0].signal.aborted).toBe(true);
  });
});

describe("the latest of several calls", () => {
  it("settles only the latest call, and none once the caller has gone", async () => {
    const { result, unmount } = renderHook(() => useLatest());
    const settled: string[] = [];
    const call = (name: string, answer: Promise<string>) =>
      result.current(() => answer).then(
        (value) => settled.push(`${name}: ${value}`),
        (failure) => settled.push(`${name} failed: ${failure}`),
      );
    call("first", Promise.resolve("one"));
    call("second", Promise.reject("refused"));
    await act(async () => undefined);
    call("third", Promise.resolve("three"));
    unmount();
    await act(async () => undefined);
    expect(settled).toEqual(["second failed: refused"]);
  });
});
