import { useEffect, useState } from "react";
import { useEditor } from "./EditorContext";
import type { StoredTracking } from "../model/follow-rules";

/** The stored trackings of the followed subjects, by key; one that cannot be fetched is left out. */
export function useTrackings(keys: readonly string[]) {
  const { store } = useEditor();
  const [trackings, setTrackings] = useState<Record<string, StoredTracking>>({});
  const wanted = keys.filter(Boolean).join("\n");
  useEffect(() => {
    let current = true;
    for (const key of wanted ? wanted.split("\n") : []) {
      store.trackOf(key).then(
        (tracking) => current && setTrackings((known) => ({ ...known, [key]: tracking })),
        () => undefined,
      );
    }
    return () => {
      current = false;
    };
  }, [store, wanted]);
  return trackings;
}
