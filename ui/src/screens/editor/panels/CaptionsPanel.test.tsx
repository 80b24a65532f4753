import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { EditorContext, TimelineSlot, TranscriptSlot } from "../frame/EditorContext";
import { makeDocument } from "../model/document-fixture";
import { EditorStore } from "../session/EditorStore";
import { openJournal } from "../session/journal";
import { Playback } from "../session/playback";
import { CaptionsPanel } from "./CaptionsPanel";
import { testPlatform } from "./test-editor";

function openPanel(style: string) {
  const document = makeDocument();
  document.captions.style = style;
  const saved: { suggestedName: unknown; contents: unknown }[] = [];
  installFakeBridge({
    clip_spec: () => document,
    save_subtitles: ({ suggestedName, contents }) => {
      saved.push({ suggestedName, contents });
      return true;
    },
  });
  const platform = testPlatform();
  const store = new EditorStore({ document, platform, journal: openJournal() });
  const playback = new Playback({ rate: 1, loop: false, volume: 1, muted: false });
  render(
    <EditorContext.Provider value={{ store, platform, playback, timeline: new TimelineSlot(), transcript: new TranscriptSlot() }}>
      <CaptionsPanel />
    </EditorContext.Provider>,
  );
  return { store, saved };
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the effect rows", () => {
  it.each([
    // An outline the style draws is turned off with "none"; on again, the style's own.
    ["karaoke", "Outline", [{ outlineColor: "none" }, { outlineColor: null }]],
    // Spotlight has no outline of its own: switched on, it takes the colour shown.
    ["spotlight", "Outline", [{ outlineColor: "#000000" }, { outlineColor: "none" }]],
  ])("on %s, %s switched twice", (style, label, looks) => {
    const { store } = openPanel(style);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Effects" }));
    const wasOn = screen.getByRole("switch", { name: label }).getAttribute("aria-checked") === "true";
    for (const look of looks) {
      fireEvent.click(screen.getByRole("switch", { name: label }));
      expect(store.view().captions.look).toMatchObject(look);
    }
    expect(screen.getByRole("switch", { name: label })).toHaveAttribute("aria-checked", String(wasOn));
  });
});

it("locking the captions holds the editing controls and says why", () => {
  const { store } = openPanel("karaoke");
  act(() => store.toggleLock("captions"));
  expect(screen.getByRole("status")).toHaveTextContent("The Captions track is locked.");
  expect(screen.getByRole("button", { name: "Karaoke" })).toBeDisabled();
  expect(screen.getByRole("button", { name: "Pick them for me" })).toBeDisabled();
});

it("saves the captions as an SRT file named by the clip", async () => {
  const { saved } = openPanel("karaoke");
  fireEvent.click(screen.getByRole("button", { name: "Save subtitles" }));
  expect(await screen.findByText("Saved “A title.srt”.")).toBeInTheDocument();
  expect(saved).toEqual([
    {
      suggestedName: "A title.srt",
      contents: "1\n00:00:00,000 --> 00:00:01,200\nHello brave world\n\n2\n00:00:01,200 --> 00:00:02,000\nagain friends\n",
    },
  ]);
});
