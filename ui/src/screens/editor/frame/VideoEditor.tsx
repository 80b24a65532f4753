import { useEffect, useMemo, useState } from "react";
import { SkipToContent } from "@/components/focus";
import { EditorCommands } from "./EditorCommands";
import { defaultKeysOf } from "../commands/keymap";
import type { EditorPlatform } from "../host/platform";
import type { ClipDocument } from "../model/document";
import { EditorStore } from "../session/EditorStore";
import { clipDuration } from "../model/editor-view";
import { openJournal } from "../session/journal";
import { Playback } from "../session/playback";
import { preferences } from "../session/preferences";
import { EditorBanners } from "./EditorBanners";
import { type Editor, EditorContext, TimelineSlot, TranscriptSlot } from "../kit/EditorContext";
import { EditorHeader } from "./EditorHeader";
import { EditorLayout } from "./EditorLayout";
import { ExactPreviewDialog } from "./ExactPreviewDialog";

/** The clip editor for one clip: its store and playback live while it is open. */
export function VideoEditor({ document, platform }: { document: ClipDocument; platform: EditorPlatform }) {
  const [editor] = useState<Editor>(() => {
    const store = new EditorStore({ document, platform, journal: openJournal(), defaultKeys: defaultKeysOf });
    const { playbackRate, looping, volume, muted } = store.snapshot();
    return {
      store,
      platform,
      playback: new Playback({ rate: playbackRate, loop: looping, volume, muted }),
      timeline: new TimelineSlot(),
      transcript: new TranscriptSlot(),
    };
  });

  useEffect(() => {
    const { store, playback } = editor;
    store.resume();
    // The player follows the session's settings and the clip's length.
    const follow = () => {
      const snapshot = store.snapshot();
      playback.set({ rate: snapshot.playbackRate, loop: snapshot.looping, volume: snapshot.volume, muted: snapshot.muted });
      playback.setLength(clipDuration(snapshot.view));
    };
    follow();
    // The playhead comes back to where it was left in this clip.
    playback.seek(preferences.view(store.snapshot().view.clip.id).read()?.atMs ?? playback.state.playhead);
    const unsubscribe = store.subscribe(follow);
    return () => {
      unsubscribe();
      store.dispose();
    };
  }, [editor]);

  const shared = useMemo(() => ({ ...editor, platform }), [editor, platform]);
  const surfaces = useMemo(
    () => ({
      editMarker: editor.timeline.editMarker,
      zoomTimeline: editor.timeline.zoomTimeline,
      editWord: editor.transcript.editWord,
    }),
    [editor],
  );
  return (
    <EditorContext.Provider value={shared}>
      <EditorCommands surfaces={surfaces}>
        <div className="flex h-svh flex-col bg-background">
          <SkipToContent />
          <EditorHeader />
          <EditorBanners />
          <main className="flex min-h-0 flex-1 flex-col">
            <EditorLayout />
          </main>
          <ExactPreviewDialog />
        </div>
      </EditorCommands>
    </EditorContext.Provider>
  );
}
