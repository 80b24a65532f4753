import { createContext, useContext, useSyncExternalStore } from "react";
import type { CommandSurfaces } from "../commands/types";
import type { EditorPlatform } from "../host/platform";
import type { EditorStore, Snapshot } from "../session/EditorStore";
import type { Playback } from "../session/playback";

/** What commands ask of the timeline; the timeline puts its own in while it is shown. */
export type TimelineSurfaces = Pick<CommandSurfaces, "editMarker" | "zoomTimeline">;

export interface Editor {
  store: EditorStore;
  playback: Playback;
  platform: EditorPlatform;
  timeline: Partial<TimelineSurfaces>;
}

export const EditorContext = createContext<Editor | null>(null);

/** The open clip's store, playback and platform, for every part of the editor. */
export function useEditor(): Editor {
  const editor = useContext(EditorContext);
  if (!editor) throw new Error("An editor part is drawn outside the editor.");
  return editor;
}

/** The store's latest snapshot, drawn again on every change. */
export function useSnapshot(): Snapshot {
  const { store } = useEditor();
  return useSyncExternalStore(
    (changed) => store.subscribe(changed),
    () => store.snapshot(),
  );
}
