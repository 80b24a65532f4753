import { act, fireEvent, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { EditorContext, TimelineSlot, TranscriptSlot } from "../kit/EditorContext";
import { makeDocument } from "../model/document-fixture";
import { EditorStore } from "../session/EditorStore";
import { openJournal } from "../session/journal";
import { Playback } from "../session/playback";
import { EditorCommands } from "./EditorCommands";
import { defaultKeysOf } from "../commands/keymap";
import { testPlatform } from "./test-editor";

function openClip() {
  installFakeBridge({ clip_spec: () => makeDocument() });
  const platform = testPlatform();
  const store = new EditorStore({ document: makeDocument(), platform, journal: openJournal(), defaultKeys: defaultKeysOf });
  const playback = new Playback({ rate: 1, loop: false, volume: 1, muted: false });
  playback.setLength(30_000);
  render(
    <EditorContext.Provider value={{ store, platform, playback, timeline: new TimelineSlot(), transcript: new TranscriptSlot() }}>
      <EditorCommands surfaces={{ editMarker: vi.fn(), zoomTimeline: vi.fn(), editWord: vi.fn() }}>
        <p>editor</p>
      </EditorCommands>
    </EditorContext.Provider>,
  );
  return { store, playback };
}

const press = (key: string, code: string, mods: { ctrlKey?: boolean; shiftKey?: boolean } = {}) =>
  act(() => void fireEvent.keyDown(document.body, { key, code, ...mods }));

describe("the open clip's keys", () => {
  it("add a marker at the playhead, undo it and bring it back through the store", () => {
    const { store, playback } = openClip();
    act(() => playback.seek(2_013));
    press("m", "KeyM");
    expect(store.snapshot().view.markers.map((m) => m.atMs)).toEqual([2_000]);
    expect(store.snapshot().undoing).toBe("adding a marker");
    press("z", "KeyZ", { ctrlKey: true });
    expect(store.snapshot().view.markers).toEqual([]);
    press("Z", "KeyZ", { ctrlKey: true, shiftKey: true });
    expect(store.snapshot().view.markers).toHaveLength(1);
  });

  it("move the shared playhead and play", () => {
    const { playback } = openClip();
    press("End", "End");
    expect(playback.state.playhead).toBe(30_000);
    press("Home", "Home");
    press(" ", "Space");
    expect(playback.state.playing).toBe(true);
  });
});
