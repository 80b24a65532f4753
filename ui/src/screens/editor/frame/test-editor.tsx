import { IDBFactory } from "fake-indexeddb";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { onTestFinished, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { EditorCommands } from "./EditorCommands";
import { EditorContext, TimelineSlot, TranscriptSlot } from "../kit/EditorContext";
import { VideoEditor } from "./VideoEditor";
import { makeEditorPlatform } from "../host/desktop-platform";
import type { ClipDocument } from "../model/document";
import { makeDocument } from "../model/document-fixture";
import { EditorStore } from "../session/EditorStore";
import { clipDuration } from "../model/editor-view";
import { openJournal } from "../session/journal";
import { Playback } from "../session/playback";

/** The editor's platform for the first clip of a project, over whatever bridge the test installed. */
export const testPlatform = (accountSync = false) =>
  makeEditorPlatform({
    projectId: "4f1d2c3b-0000-4000-8000-000000000001",
    rank: 1,
    accountSync,
    accountName: null,
    source: { url: "/asset/x", unplayable: false },
    onClose: vi.fn(),
  });

/** The editor's commands around a part drawn alone, with surfaces that do nothing. */
export function TestCommands({ children }: { children: ReactNode }) {
  return <EditorCommands surfaces={{ editMarker: vi.fn(), zoomTimeline: vi.fn(), editWord: vi.fn() }}>{children}</EditorCommands>;
}

/** A panel drawn in an editor of the real store and platform over a fake bridge answering `answers`. */
export function renderPanel(
  panel: ReactNode,
  {
    answers = {},
    document = makeDocument(),
    accountSync = false,
  }: { answers?: Parameters<typeof installFakeBridge>[0]; document?: ClipDocument; accountSync?: boolean } = {},
) {
  installFakeBridge(answers);
  const platform = testPlatform(accountSync);
  const store = new EditorStore({ document, platform, journal: openJournal() });
  // A store left running would send its pending change to the next test's bridge.
  onTestFinished(() => store.dispose());
  const playback = new Playback({ rate: 1, loop: false, volume: 1, muted: false });
  playback.setLength(clipDuration(document));
  render(
    <EditorContext.Provider value={{ store, playback, platform, timeline: new TimelineSlot(), transcript: new TranscriptSlot() }}>
      {panel}
    </EditorContext.Provider>,
  );
  return { store, playback };
}

/** The whole editor on `document`, over a fake bridge that answers the clip and `answers`. */
export function renderEditor(document = makeDocument(), answers: Parameters<typeof installFakeBridge>[0] = {}) {
  vi.stubGlobal("indexedDB", new IDBFactory());
  const fake = installFakeBridge({ clip_spec: () => document, ...answers });
  render(<VideoEditor document={document} platform={testPlatform()} />);
  return fake;
}
