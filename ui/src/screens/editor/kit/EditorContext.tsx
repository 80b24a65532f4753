import { createContext, useContext, useSyncExternalStore } from "react";
import type { CommandSurfaces } from "../commands/types";
import type { EditorPlatform } from "../host/platform";
import type { EditorStore } from "../session/EditorStore";
import type { Snapshot } from "../session/store-types";
import type { Playback } from "../session/playback";

export type TimelineSurfaces = Pick<CommandSurfaces, "editMarker" | "zoomTimeline">;

/** What commands ask of the timeline, answered by the parts of the timeline shown now (none: nothing happens). */
export class TimelineSlot implements TimelineSurfaces {
  private parts: Partial<TimelineSurfaces>[] = [];

  /** Answers with `surfaces` until the returned function is called; the latest part to offer a member answers it. */
  attach(surfaces: Partial<TimelineSurfaces>): () => void {
    this.parts = [...this.parts, surfaces];
    return () => {
      this.parts = this.parts.filter((part) => part !== surfaces);
    };
  }

  private answering<K extends keyof TimelineSurfaces>(member: K): TimelineSurfaces[K] | undefined {
    return this.parts.findLast((part) => part[member])?.[member];
  }

  editMarker: TimelineSurfaces["editMarker"] = (id) => this.answering("editMarker")?.(id);
  zoomTimeline: TimelineSurfaces["zoomTimeline"] = (how) => this.answering("zoomTimeline")?.(how);
}

/** What commands ask of the transcript, answered by the transcript shown now (none: nothing happens). */
export class TranscriptSlot implements Pick<CommandSurfaces, "editWord"> {
  private shown: Pick<CommandSurfaces, "editWord"> | null = null;

  /** Answers with `surfaces` until the returned function is called. */
  attach(surfaces: Pick<CommandSurfaces, "editWord">): () => void {
    this.shown = surfaces;
    return () => {
      if (this.shown === surfaces) this.shown = null;
    };
  }

  editWord: CommandSurfaces["editWord"] = (at) => this.shown?.editWord(at);
}

export interface Editor {
  store: EditorStore;
  playback: Playback;
  platform: EditorPlatform;
  timeline: TimelineSlot;
  transcript: TranscriptSlot;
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
