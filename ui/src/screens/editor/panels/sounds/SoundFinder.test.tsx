import { IDBFactory } from "fake-indexeddb";
import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeDocument } from "../../model/document-fixture";
import { AudioPanel } from "../AudioPanel";
import { renderPanel } from "../../frame/test-editor";
import { CANNOT_ADD } from "./SoundFinder";

const PROJECT_MEDIA = { id: "m9", kind: "audio", name: "Rain — Someone", path: "/media/rain.wav", duration_ms: null };
const found = [
  { id: "s1", title: "Rain on a roof", preview: "p", download: "d", duration_ms: 75_000, credit: "Someone" },
  { id: "s2", title: "Door", preview: "p", download: "d", duration_ms: 0, credit: "Else" },
];

function openFinder(answers: NonNullable<Parameters<typeof renderPanel>[1]>["answers"] = {}, accountSync = true) {
  return renderPanel(<AudioPanel />, {
    accountSync,
    answers: { find_sounds: () => found, fetch_sound: () => PROJECT_MEDIA, ...answers },
  });
}

async function search(text: string, kind = "Music") {
  fireEvent.click(screen.getByRole("radio", { name: kind }));
  fireEvent.change(screen.getByRole("textbox", { name: "Search music and effects" }), { target: { value: text } });
  fireEvent.click(screen.getByRole("button", { name: "Search" }));
  return screen.findByRole("list", { name: "Sounds found" });
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("the sound finder", () => {
  it("is offered only by a host that syncs with an account", () => {
    openFinder({}, false);
    expect(screen.queryByRole("region", { name: "Find music and effects" })).toBeNull();
    cleanup();
    openFinder({}, true);
    expect(screen.getByRole("region", { name: "Find music and effects" })).toBeInTheDocument();
  });

  it("searches the trimmed words and lays a found effect at the playhead, selected, even after the choice changed", async () => {
    const calls: unknown[] = [];
    const { store, playback } = openFinder({ find_sounds: (args) => (calls.push(args), found) });
    expect(screen.getByRole("button", { name: "Search" })).toBeDisabled();
    const list = await search("  rain  ", "Effects");
    expect(calls).toEqual([{ query: "rain", kind: "effect" }]);
    expect(within(list).getByText("Someone · 1:15")).toBeInTheDocument();
    expect(within(list).getByText("Else")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("radio", { name: "Music" }));
    act(() => playback.seek(10_000));
    fireEvent.click(within(list).getAllByRole("button", { name: "Use" })[1]);
    await waitFor(() => expect(store.view().audio.layers).toHaveLength(1));
    expect(store.view().audio.layers[0]).toMatchObject({ id: "layer-0", kind: "effect", range: { start: 10_000, end: 15_000 } });
    expect(store.snapshot().selection).toEqual({ kind: "overlay", id: "layer-0" });
  });

  it.each([
    ["a locked Effects track", {}, true, "The Effects track is locked."],
    ["a clip that takes no files", { canAddMedia: false }, false, CANNOT_ADD],
  ])("holds Use with %s and says why", async (_case, capabilities, lockEffects, reason) => {
    const base = makeDocument();
    const { store } = renderPanel(<AudioPanel />, {
      accountSync: true,
      answers: { find_sounds: () => found },
      document: { ...base, capabilities: { ...base.capabilities, ...capabilities } },
    });
    if (lockEffects) act(() => store.toggleLock("sfx"));
    const list = await search("door", "Effects");
    const [use] = within(list).getAllByRole("button", { name: "Use" });
    expect(use).toBeDisabled();
    expect(use.parentElement).toHaveAttribute("title", `Use\n${reason}`);
  });

  it("shows a failed fetch and lays nothing; an empty answer says so", async () => {
    const { store } = openFinder({
      fetch_sound: () => Promise.reject("This machine's access has been withdrawn; pair it again."),
    });
    const list = await search("rain");
    fireEvent.click(within(list).getAllByRole("button", { name: "Use" })[0]);
    expect(await screen.findByText("This machine's access has been withdrawn; pair it again.")).toBeInTheDocument();
    expect(store.view().audio.layers).toEqual([]);
    cleanup();
    openFinder({ find_sounds: () => [] });
    fireEvent.change(screen.getByRole("textbox", { name: "Search music and effects" }), { target: { value: "nothing" } });
    fireEvent.click(screen.getByRole("button", { name: "Search" }));
    expect(await screen.findByText("Nothing found. Try other words.")).toBeInTheDocument();
  });
});
