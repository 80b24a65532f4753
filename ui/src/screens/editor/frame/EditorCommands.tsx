// The open clip's commands: the store, the playback and the pieces of the timeline behind the key map and menus.
import { useMemo, type ReactNode } from "react";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { viewSequence } from "../model/change";
import type { EditorStore } from "../session/EditorStore";
import type { Snapshot } from "../session/store-types";
import { CommandsProvider, type ShortcutSettings } from "./CommandsProvider";
import type { ShortcutMap } from "../commands/keymap";
import { COMMANDS, contextFor, type CommandHost } from "../commands/registry";
import type { Clipboard, CommandState, CommandSurfaces } from "../commands/types";

/** What commands read of a snapshot; the clipboard holds what `edit.copy` put there. */
export function commandState(snapshot: Snapshot): CommandState {
  return { ...snapshot, preparing: snapshot.view.preparing !== null, clipboard: snapshot.clipboard as Clipboard | null };
}

/** The user's bindings as the store keeps them. */
export function shortcutsOf(store: EditorStore, shortcuts: ShortcutMap): ShortcutSettings {
  return {
    shortcuts,
    setShortcut: (action, keys) => store.setShortcut(action, [...keys]),
    resetShortcuts: (actions) => store.resetShortcuts(actions && [...actions]),
  };
}

export function EditorCommands({
  surfaces,
  children,
}: {
  surfaces: Omit<CommandSurfaces, "openPalette" | "openShortcuts">;
  children: ReactNode;
}) {
  const { store, playback } = useEditor();
  const snapshot = useSnapshot();
  // A new host with each snapshot redraws what shows a command's state.
  const host = useMemo<Omit<CommandHost, "editor"> & { editor: Omit<CommandHost["editor"], "surfaces"> }>(
    () => ({
      editor: { store, playback },
      context: (target) =>
        contextFor(
          {
            state: commandState(snapshot),
            clips: viewSequence(snapshot.view),
            playheadMs: playback.state.playhead,
            playing: playback.state.playing,
          },
          target,
        ),
    }),
    [store, playback, snapshot],
  );
  const shortcuts = useMemo(() => shortcutsOf(store, snapshot.shortcuts), [store, snapshot.shortcuts]);
  return (
    <CommandsProvider commands={COMMANDS} host={host} surfaces={surfaces} shortcuts={shortcuts}>
      {children}
    </CommandsProvider>
  );
}
