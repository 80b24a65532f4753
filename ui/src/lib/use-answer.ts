// Asking the program for an answer that a later answer may overtake: only the
// answer to the latest question counts, and none once the asker has gone.
import { type DependencyList, useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "./bridge/ipc";

export interface Answer<T> {
  answer: T | null;
  failure: string | null;
  /** Puts an answer in place without asking, such as the record a change answered with. */
  replace: (answer: T) => void;
}

/** A question; `signal` is aborted once its answer is no longer wanted. */
export type Ask<T> = (signal: AbortSignal) => Promise<T>;

interface Held<T> {
  answer: T | null;
  failure: string | null;
}

/**
 * Asks once per change of `deps`, and drops an answer that arrives after the
 * component has gone or the inputs have changed. A new failure keeps the last
 * answer, a new answer clears the failure.
 */
export function useAnswer<T>(ask: Ask<T>, deps: DependencyList): Answer<T> {
  const [held, setHeld] = useState<Held<T>>({ answer: null, failure: null });
  useEffect(() => {
    const question = new AbortController();
    ask(question.signal).then(
      (answer) => question.signal.aborted || setHeld({ answer, failure: null }),
      (failure) => question.signal.aborted || setHeld((was) => ({ ...was, failure: errorText(failure) })),
    );
    return () => question.abort();
    // The caller names what the question depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, deps);
  const replace = useCallback((answer: T) => setHeld({ answer, failure: null }), []);
  return { ...held, replace };
}

/** A promise that never settles: what a call that was overtaken gives. */
const never = <T>() => new Promise<T>(() => undefined);

/**
 * Calls whose answer counts only while no later call was made and the
 * component is still there; an overtaken call's promise never settles.
 */
export function useLatest(): <T>(ask: () => Promise<T>) => Promise<T> {
  const latest = useRef(0);
  useEffect(() => {
    const at = latest;
    // Whatever was asked before the component went is overtaken by its going.
    return () => {
      at.current += 1;
    };
  }, []);
  return useCallback(<T>(ask: () => Promise<T>) => {
    const call = ++latest.current;
    return ask().then(
      (answer): Promise<T> => (call === latest.current ? Promise.resolve(answer) : never<T>()),
      (failure): Promise<T> => (call === latest.current ? Promise.reject(failure) : never<T>()),
    );
  }, []);
}

/** Waits `ms`; never settles when `signal` is aborted first. */
export function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = window.setTimeout(resolve, ms);
    signal.addEventListener("abort", () => window.clearTimeout(timer));
  });
}
