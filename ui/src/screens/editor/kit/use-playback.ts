import { useSyncExternalStore } from "react";
import { useEditor } from "./EditorContext";
import type { PlaybackState } from "../session/playback";

const whole = (state: PlaybackState) => state;

/**
 * What `pick` reads of the player, drawn again only when that changes: a part
 * that needs the lit word, not the playhead, is not drawn on every frame.
 */
export function usePlaybackValue<T>(pick: (state: PlaybackState) => T): T {
  const { playback } = useEditor();
  return useSyncExternalStore(
    (changed) => playback.subscribe(changed),
    () => pick(playback.state),
  );
}

/** Where the player stands, drawn again as it moves. */
export const usePlayback = () => usePlaybackValue(whole);

export const usePlayhead = () => usePlaybackValue((state) => state.playhead);

export const usePlaying = () => usePlaybackValue((state) => state.playing);
