import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AudioPanel } from "./AudioPanel";
import { renderPanel } from "../frame/test-editor";

const CLIP_MS = 30_000;

/** The panel over a 30 s clip; the open dialog answers `picked` and the take lasts 3 s. */
function openPanel(picked: string | null) {
  return renderPanel(<AudioPanel />, {
    answers: {
      "plugin:dialog|open": () => picked,
      import_media_file: ({ path }) => ({ id: "m1", kind: "audio", name: "take.wav", path, duration_ms: 3_000 }),
    },
  });
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the Audio panel", () => {
  it("lays a take picked at the clip's very end so that it keeps its length, and opens its editor", async () => {
    const { store, playback } = openPanel("/home/me/take.wav");
    act(() => playback.seek(CLIP_MS));
    fireEvent.click(screen.getByRole("button", { name: "Voiceover" }));
    await screen.findByRole("group", { name: "The selected sound" });
    const [layer] = store.snapshot().view.audio.layers;
    expect(layer).toMatchObject({ kind: "voiceover", path: "/home/me/take.wav", range: { start: 27_000, end: 30_000 } });
    expect(store.snapshot().selection).toEqual({ kind: "overlay", id: layer.id });
  });

  it("adds nothing when the file dialog is cancelled", async () => {
    const { store } = openPanel(null);
    fireEvent.click(screen.getByRole("button", { name: "Effect" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Effect" })).toBeEnabled());
    expect(store.snapshot().view.audio.layers).toEqual([]);
    expect(store.snapshot().history).toEqual([]);
  });

  it("keeps a run of level moves as one step to undo, and holds the level of a silenced take", async () => {
    const { store } = openPanel("/home/me/take.wav");
    fireEvent.click(screen.getByRole("button", { name: "Voiceover" }));
    const take = await screen.findByRole("group", { name: "The selected sound" });
    const level = () => take.querySelector<HTMLInputElement>("input[type=range]")!;
    for (const db of [-2, -4, -6]) fireEvent.change(level(), { target: { value: String(db) } });
    expect(screen.getByText("-6.0 dB")).toBeInTheDocument();
    expect(store.snapshot().history).toEqual(["laying sound over it", "setting a level"]);
    fireEvent.click(screen.getByRole("button", { name: "Silence it" }));
    expect(level()).toBeDisabled();
    expect(store.snapshot().view.audio.layers[0]).toMatchObject({ gainDb: -6, muted: true });
  });

  it("mutes a mixer track, which holds its fader until it is heard again", () => {
    const { store } = openPanel(null);
    fireEvent.click(screen.getByRole("button", { name: "Mute music" }));
    expect(store.snapshot().view.audio.mix.music).toEqual({ gainDb: 0, muted: true });
    expect(screen.getByRole("slider", { name: "Music" })).toBeDisabled();
    fireEvent.click(screen.getByRole("button", { name: "Unmute music" }));
    expect(screen.getByRole("slider", { name: "Music" })).toBeEnabled();
  });
});
