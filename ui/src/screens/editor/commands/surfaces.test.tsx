import { fireEvent, render, screen, within } from "@testing-library/react";
import { useState, useSyncExternalStore } from "react";
import { describe, expect, it, vi } from "vitest";
import { makeDocument } from "../model/document-fixture";
import { EditorStore } from "../session/EditorStore";
import { type StorePlatform } from "../session/store-types";
import { openJournal } from "../session/journal";
import { CommandButton } from "../kit/CommandButton";
import { CommandsProvider } from "../frame/CommandsProvider";
import { isMenuPress, MoreActionsMenu, targetAt } from "../kit/ContextMenu";
import { shortcutsOf } from "../frame/EditorCommands";
import { defaultKeysOf } from "./keymap";
import { COMMANDS } from "./registry";
import { contextOf, hostOf, overlay, pieces, recordingEditor, type Scene } from "./test-fixture";

const SHORTCUTS_KEY = "quesk.editor.shortcuts";

/** The user's bindings as a real editor store keeps them; the store never reaches the engine here. */
function useStoreShortcuts() {
  const [store] = useState(() => {
    const platform: StorePlatform = {
      apply: vi.fn(),
      reload: vi.fn(),
      render: vi.fn(),
      renderPreview: vi.fn(),
      followRender: vi.fn(),
      runningOutput: vi.fn(async () => null),
      exportSelection: vi.fn(),
      following: { subjectsAt: vi.fn(), track: vi.fn(), trackOf: vi.fn() },
    };
    return new EditorStore({
      document: makeDocument(),
      platform,
      journal: openJournal(),
      defaultKeys: defaultKeysOf,
    });
  });
  const shortcuts = useSyncExternalStore(
    (changed) => store.subscribe(changed),
    () => store.snapshot().shortcuts,
  );
  return shortcutsOf(store, shortcuts);
}

function Editor({ scene, editor }: { scene: Scene; editor: ReturnType<typeof recordingEditor> }) {
  const shortcuts = useStoreShortcuts();
  const host = hostOf(scene, editor);
  return (
    <CommandsProvider commands={COMMANDS} host={host} surfaces={editor.surfaces} shortcuts={shortcuts} apple={false}>
      <div data-editor-surface="timeline">
        <div data-target-kind="clip" data-target-id="clip-1">
          second clip
        </div>
        <p>empty lane</p>
      </div>
      <div data-editor-surface="canvas">
        <p>picture</p>
        <MoreActionsMenu />
      </div>
      <CommandButton command="project.undo">Undo</CommandButton>
      <CommandButton command="view.toggleSnapping">Snap</CommandButton>
      <CommandButton command="project.render">Render</CommandButton>
    </CommandsProvider>
  );
}

function mount(scene: Scene = {}) {
  const editor = recordingEditor();
  render(<Editor scene={{ clips: pieces(1000, 1000, 1000), ...scene }} editor={editor} />);
  return editor;
}

/** A key press where the focus is, as the browser sends it. */
function press(key: string, code: string, mods: { ctrlKey?: boolean; shiftKey?: boolean } = {}) {
  fireEvent.keyDown(document.activeElement ?? document.body, { key, code, ...mods });
}

const openPalette = () => press("P", "KeyP", { ctrlKey: true, shiftKey: true });
const type = (field: HTMLElement, value: string) => fireEvent.change(field, { target: { value } });
const openMenuOf = (button: HTMLElement) => fireEvent.keyDown(button, { key: "Enter" });

describe("command palette", () => {
  it("opens with Mod+Shift+P, ranks by score and runs the highlighted command", async () => {
    const editor = mount();
    openPalette();
    const search = await screen.findByRole("combobox", { name: "Search commands" });
    type(search, "zi");
    const options = screen.getAllByRole("option");
    expect(options[0]).toHaveTextContent("Zoom in on the timeline");
    expect(options[0]).toHaveTextContent("=");
    press("Enter", "Enter");
    expect(screen.queryByRole("combobox")).not.toBeInTheDocument();
    expect(editor.calls).toContainEqual(["zoomTimeline", "in"]);
  });

  it("shows why a command cannot run, wraps the highlight and says when nothing matches", async () => {
    const editor = mount();
    openPalette();
    const search = await screen.findByRole("combobox", { name: "Search commands" });
    expect(screen.getAllByRole("option")[0]).toHaveTextContent("UndoNothing to undo.");
    press("ArrowUp", "ArrowUp");
    expect(screen.getAllByRole("option").at(-1)).toHaveAttribute("aria-selected", "true");
    type(search, "undo");
    press("Enter", "Enter");
    expect(editor.calls).toEqual([]);
    expect(search).toBeInTheDocument();
    type(search, "xqzv");
    expect(screen.getByText("No command matches “xqzv”.")).toBeInTheDocument();
  });
});

describe("keyboard shortcuts dialog", () => {
  async function openDialog() {
    mount();
    press("?", "Slash", { shiftKey: true });
    await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
  }
  const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

  it("reports a conflict and moves the chord on request, keeping it on this machine", async () => {
    await openDialog();
    click("Add a shortcut to Add marker at playhead");
    const field = screen.getByRole("textbox", { name: "Press the keys for Add marker at playhead" });
    expect(field).toHaveValue("Press the keys, or Escape to stop");
    fireEvent.keyDown(field, { key: "Shift", code: "ShiftLeft", shiftKey: true });
    fireEvent.keyDown(field, { key: "k", code: "KeyK" });
    expect(screen.getByText("K already runs Pause.")).toBeInTheDocument();
    click("Keep it there");
    const again = screen.getByRole("textbox", { name: "Press the keys for Add marker at playhead" });
    expect(again).toHaveValue("Press the keys, or Escape to stop");
    fireEvent.keyDown(again, { key: "k", code: "KeyK" });
    click("Use it here instead");
    expect(JSON.parse(localStorage.getItem(SHORTCUTS_KEY)!)).toEqual({ "marker.add": ["M", "K"], "playback.pause": [] });
    expect(screen.getByRole("button", { name: "Remove K from Add marker at playhead" })).toBeInTheDocument();
    expect(
      within(screen.getByRole("region", { name: "Playback" })).getByRole("button", { name: "Add a shortcut to Pause" }),
    ).toHaveTextContent("Add");
  });

  it("refuses a reserved chord, and Escape closes the field before the dialog", async () => {
    await openDialog();
    click("Add a shortcut to Split at playhead");
    const field = screen.getByRole("textbox", { name: "Press the keys for Split at playhead" });
    fireEvent.keyDown(field, { key: "t", code: "KeyT", ctrlKey: true });
    expect(screen.getByText("The browser keeps Ctrl+T for itself. Try another.")).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Search shortcuts" }), { key: "Escape", code: "Escape" });
    expect(screen.queryByRole("textbox", { name: "Press the keys for Split at playhead" })).not.toBeInTheDocument();
    expect(screen.getByRole("dialog", { name: "Keyboard shortcuts" })).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Search shortcuts" }), { key: "Escape", code: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Keyboard shortcuts" })).not.toBeInTheDocument();
  });

  it("removes a key, puts a command back and resets by section or all", async () => {
    await openDialog();
    click("Remove Space from Play");
    click("Remove M from Add marker at playhead");
    expect(screen.getAllByText("Changed")).toHaveLength(2);
    click("Put Play back to its default");
    expect(screen.getByRole("button", { name: "Remove Space from Play" })).toBeInTheDocument();
    click("Reset markers");
    expect(localStorage.getItem(SHORTCUTS_KEY)).toBe("{}");
    expect(screen.getByRole("button", { name: "Reset all" })).toBeDisabled();
  });

  it("searches by label, then by area and keys", async () => {
    await openDialog();
    const search = screen.getByRole("textbox", { name: "Search shortcuts" });
    type(search, "marker");
    // "Let the template break these captions" holds the letters in order; Canvas has the tracking marker.
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual([
      "Navigation",
      "Markers",
      "Transcript",
      "Canvas",
    ]);
    type(search, "xqzv");
    expect(screen.getByText("No action matches “xqzv”.")).toBeInTheDocument();
  });
});

describe("context menus", () => {
  it("lists grouped commands for the clip under the pointer", async () => {
    mount({ playheadMs: 1500 });
    fireEvent.contextMenu(screen.getByText("second clip"), { clientX: 10, clientY: 10 });
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByRole("menuitem", { name: /Split at playhead/ })).not.toHaveAttribute("data-disabled");
    expect(within(menu).getByRole("menuitem", { name: /Delete clip/ })).toHaveAttribute("data-variant", "destructive");
    expect(within(menu).getAllByRole("separator").length).toBeGreaterThan(0);
  });

  it("says when there is nothing to do", async () => {
    mount();
    fireEvent.contextMenu(screen.getByText("empty lane"));
    expect(await screen.findByText("Nothing to do here.")).toBeInTheDocument();
  });

  it("names the canvas bar's menu by what is selected", async () => {
    mount({ view: { overlays: [overlay(0, "image", 0, 1000)] }, state: { selection: { kind: "overlay", id: "overlay-0" } } });
    openMenuOf(screen.getByRole("button", { name: "More actions for the selection" }));
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByRole("menuitem", { name: /Bring forward/ })).toBeInTheDocument();
  });

  it("lets the canvas stand in when nothing is selected", async () => {
    mount();
    openMenuOf(screen.getByRole("button", { name: "More actions" }));
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByRole("menuitem", { name: /Watch full screen/ })).toBeInTheDocument();
  });
});

describe("toolbar buttons", () => {
  it("say what they do, why they cannot, their keys and whether they are on", () => {
    const editor = mount({ document: { capabilities: { ...makeDocument().capabilities, rerenderable: false } } });
    const undo = screen.getByRole("button", { name: "Undo" });
    expect(undo).toHaveAttribute("title", "Undo (Ctrl+Z)\nNothing to undo.");
    expect(undo).toHaveAttribute("aria-disabled", "true");
    fireEvent.click(undo);
    expect(editor.calls).toEqual([]);
    const snap = screen.getByRole("button", { name: "Snap to edges while dragging" });
    expect(snap).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(snap);
    expect(editor.calls).toEqual([["setSnapping", false]]);
    expect(screen.queryByRole("button", { name: "Render" })).not.toBeInTheDocument();
  });
});

describe("targetAt", () => {
  const cases: [string, string, Scene["state"], unknown][] = [
    [
      "an item",
      '<i data-target-kind="overlay" data-target-id="overlay-0"><b id="hit"></b></i>',
      {},
      { kind: "overlay", id: "overlay-0" },
    ],
    [
      "an item of a multiple selection",
      '<i id="hit" data-target-kind="clip" data-target-id="clip-1"></i>',
      { selection: { kind: "items", ids: ["clip-0", "clip-1"] } },
      { kind: "items", ids: ["clip-0", "clip-1"] },
    ],
    ["a track", '<i id="hit" data-target-kind="track" data-target-track="music"></i>', {}, { kind: "track", track: "music" }],
    ["an unknown track", '<i id="hit" data-target-kind="track" data-target-track="drums"></i>', {}, { kind: "none" }],
    [
      "a word",
      '<i id="hit" data-target-kind="word" data-target-phrase="2" data-target-word="0"></i>',
      {},
      { kind: "word", phrase: 2, word: 0 },
    ],
    [
      "a time on the timeline",
      '<i id="hit" data-target-kind="timeline" data-target-at-ms="1200"></i>',
      {},
      { kind: "timeline", atMs: 1200 },
    ],
    ["empty canvas", '<div data-editor-surface="canvas"><b id="hit"></b></div>', {}, { kind: "canvas" }],
    ["empty space elsewhere", '<div data-editor-surface="transcript"><b id="hit"></b></div>', {}, { kind: "none" }],
  ];
  it.each(cases)("%s", (_name, html, selected, target) => {
    document.body.innerHTML = html;
    expect(targetAt(document.getElementById("hit")!, contextOf({ state: selected }))).toEqual(target);
  });

  it.each([
    [{ button: 2, ctrlKey: false }, false, true],
    [{ button: 0, ctrlKey: true }, true, true],
    [{ button: 0, ctrlKey: true }, false, false],
    [{ button: 0, ctrlKey: false }, true, false],
  ])("menu press %j on Apple %s: %s", (press, apple, menu) => {
    expect(isMenuPress(press, apple)).toBe(menu);
  });
});

// A key pressed while the palette is open goes to the palette, not to the editor's key map.
describe("key dispatch while a dialog is open", () => {
  it("leaves keys to the dialog", async () => {
    const editor = mount({ playing: true });
    openPalette();
    await screen.findByRole("combobox", { name: "Search commands" });
    press("k", "KeyK");
    expect(editor.calls).toEqual([]);
  });
});
