// The shared pager of the list screens: the first page on opening, on a new
// query (300 ms after it settles, at once when emptied), on a new filter and
// on reload; later pages when the element after the last item comes into view.
import { useCallback, useEffect, useEffectEvent, useRef, useState } from "react";
import { errorText } from "./bridge/ipc";

export interface PageAnswer<T> {
  assets?: T[];
  next_cursor?: string | null;
}

export type LoadPage<P> = (cursor: string | null, query: string) => Promise<P>;

export const QUERY_SETTLE_MS = 300;

export interface Pager<T, P> {
  items: T[] | null;
  page: P | null;
  query: string;
  setQuery: (query: string) => void;
  loading: boolean;
  failure: string | null;
  canLoadMore: boolean;
  reload: () => void;
  /** Put after the last item: when it scrolls into view, the next page is asked for. */
  sentinel: (element: Element | null) => void;
}

interface Held<T, P> {
  items: T[] | null;
  page: P | null;
  next: string | null;
  failure: string | null;
  loading: boolean;
}

/** `load` must keep its identity while its filter stays: a new one starts from the first page. */
export function usePager<T, P extends PageAnswer<T>>(load: LoadPage<P>, { enabled = true } = {}): Pager<T, P> {
  const [held, setHeld] = useState<Held<T, P>>({ items: null, page: null, next: null, failure: null, loading: false });
  const [query, setQuery] = useState("");
  const [reloads, setReloads] = useState(0);
  const generation = useRef(0);

  const ask = useEffectEvent((cursor: string | null) => {
    const own = generation.current;
    setHeld((was) => ({ ...was, loading: true, failure: cursor === null ? null : was.failure }));
    load(cursor, query).then(
      (answer) => {
        if (own !== generation.current) return;
        const assets = Array.isArray(answer.assets) ? answer.assets : [];
        const next = typeof answer.next_cursor === "string" ? answer.next_cursor : null;
        setHeld((was) => ({
          items: cursor === null || !was.items ? assets : [...was.items, ...assets],
          page: answer,
          next,
          failure: null,
          loading: false,
        }));
      },
      (failed: unknown) => {
        if (own !== generation.current) return;
        setHeld((was) => ({ ...was, next: null, failure: errorText(failed), loading: false }));
      },
    );
  });

  useEffect(() => {
    if (!enabled) return;
    generation.current += 1;
    // An emptied query is asked at once; a typed one once it has settled.
    const timer = window.setTimeout(() => ask(null), query === "" ? 0 : QUERY_SETTLE_MS);
    return () => window.clearTimeout(timer);
  }, [enabled, query, load, reloads]);

  useEffect(
    () => () => {
      generation.current += 1;
    },
    [],
  );

  const askForMore = useEffectEvent(() => {
    if (!held.loading && held.next !== null && held.items !== null) ask(held.next);
  });
  const [sentinel, setSentinel] = useState<Element | null>(null);
  useEffect(() => {
    if (!sentinel || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) askForMore();
    });
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [sentinel]);

  const reload = useCallback(() => setReloads((count) => count + 1), []);

  return {
    items: held.items,
    page: held.page,
    query,
    setQuery,
    loading: held.loading,
    failure: held.failure,
    canLoadMore: held.next !== null,
    reload,
    sentinel: setSentinel,
  };
}
