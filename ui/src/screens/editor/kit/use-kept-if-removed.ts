// A field that is taken away before it ends, as when what it retypes leaves the screen or the
// view it stands in is laid out again, keeps what was typed in it, as leaving it would.
import { useEffect, useRef } from "react";

/**
 * Calls `keep(typed)` when the field unmounts unfinished with words other than `text`;
 * `finished` tells whether Enter, Escape or leaving the field has ended it already.
 */
export function useKeptIfRemoved(text: string, typed: string, finished: () => boolean, keep: (typed: string) => void) {
  const latest = useRef({ typed, finished, keep });
  useEffect(() => {
    latest.current = { typed, finished, keep };
  });
  useEffect(
    () => () => {
      const { typed, finished, keep } = latest.current;
      if (!finished() && typed !== text) keep(typed);
    },
    [text],
  );
}
