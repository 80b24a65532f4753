// Keeps the open clip's playhead and zoom in the editor preferences: shortly after each change,
// every few seconds while the timeline is open, and when it closes.
import { useEffect, useRef } from "react";
import type { Setting, TimelineView } from "../session/preferences";
import type { Playback } from "../session/playback";

export const WRITE_AFTER_MS = 200;
export const WRITE_EVERY_MS = 2000;

export function useStoredView(stored: Setting<TimelineView | null>, playback: Playback, zoom: number) {
  const latest = useRef<TimelineView>({ atMs: playback.state.playhead, zoom });
  const changed = useRef<() => void>(() => undefined);

  useEffect(() => {
    let lastWrite = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const write = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      lastWrite = Date.now();
      stored.write(latest.current);
    };
    // A change is written at once unless the last write is recent, then when it is old enough.
    changed.current = () => {
      const waited = Date.now() - lastWrite;
      if (waited >= WRITE_AFTER_MS) write();
      else timer ??= setTimeout(write, WRITE_AFTER_MS - waited);
    };
    const every = setInterval(write, WRITE_EVERY_MS);
    const unsubscribe = playback.subscribe(({ playhead }) => {
      if (playhead === latest.current.atMs) return;
      latest.current = { ...latest.current, atMs: playhead };
      changed.current();
    });
    return () => {
      unsubscribe();
      clearInterval(every);
      write();
    };
  }, [stored, playback]);

  useEffect(() => {
    if (zoom === latest.current.zoom) return;
    latest.current = { ...latest.current, zoom };
    changed.current();
  }, [zoom]);
}
