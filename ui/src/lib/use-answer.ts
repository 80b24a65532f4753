import { type DependencyList, useEffect, useState } from "react";
import { errorText } from "./bridge/ipc";

export interface Answer<T> {
  answer: T | null;
  failure: string | null;
}

/**
 * Asks once per change of `deps`; an answer that arrives after the component
 * has gone or the inputs have changed is dropped. A new failure keeps the
 * last answer, a new answer clears the failure.
 */
export function useAnswer<T>(ask: () => Promise<T>, deps: DependencyList): Answer<T> {
  const [state, setState] = useState<Answer<T>>({ answer: null, failure: null });
  useEffect(() => {
    let wanted = true;
    ask().then(
      (answer) => wanted && setState({ answer, failure: null }),
      (failure) => wanted && setState((was) => ({ ...was, failure: errorText(failure) })),
    );
    return () => {
      wanted = false;
    };
    // The caller names what the question depends on.
  }, deps);
  return state;
}
