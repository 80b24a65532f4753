import { useSyncExternalStore } from "react";
import { useEditor } from "../frame/EditorContext";
import type { PlaybackState } from "../session/playback";

/** Where the player stands, drawn again as it moves. */
export function usePlayback(): PlaybackState {
  const { playback } = useEditor();
  return useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => playback.state,
  );
}
