import { useSyncExternalStore } from "react";

const NARROW = "(max-width: 767px)";

function subscribe(onChange: () => void) {
  const query = window.matchMedia(NARROW);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

/** Whether the window is narrow enough that the sidebar becomes a sheet. */
export function useNarrow() {
  return useSyncExternalStore(subscribe, () => window.matchMedia(NARROW).matches);
}
