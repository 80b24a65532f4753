// Mounts the editor's commands: the key listener on the window, the palette, the shortcuts dialog and context menus.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { CommandsContext, type CommandsApi } from "../kit/commands-context";
import { CommandPalette } from "./CommandPalette";
import { ContextMenu, isMenuPress, targetAt, type OpenMenu } from "../kit/ContextMenu";
import { listenForKeys } from "../commands/dispatch";
import { chordText, firstChordOf, isApplePlatform, withOverrides, type ShortcutMap } from "../commands/keymap";
import { runCommand, type CommandHost } from "../commands/registry";
import { ShortcutsDialog } from "./ShortcutsDialog";
import type { Command, CommandSurfaces, Target } from "../commands/types";

/** The user's own bindings and how they change, as the editor store keeps them. */
export interface ShortcutSettings {
  shortcuts: ShortcutMap;
  setShortcut: (action: string, keys: readonly string[]) => void;
  resetShortcuts: (actions?: readonly string[]) => void;
}

const applePlatform = () => isApplePlatform(navigator.platform || navigator.userAgent);

export function CommandsProvider({
  commands,
  host,
  surfaces,
  shortcuts,
  apple = applePlatform(),
  children,
}: {
  commands: readonly Command[];
  /** The editor's store and playback, and a context for a target. */
  host: Omit<CommandHost, "editor"> & { editor: Omit<CommandHost["editor"], "surfaces"> };
  /** What the frame does for a command beside opening the palette and the dialog. */
  surfaces: Omit<CommandSurfaces, "openPalette" | "openShortcuts">;
  shortcuts: ShortcutSettings;
  apple?: boolean;
  children: ReactNode;
}) {
  const [palette, setPalette] = useState(false);
  const [dialog, setDialog] = useState(false);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const bindings = useMemo(() => withOverrides(shortcuts.shortcuts), [shortcuts.shortcuts]);

  const fullHost = useMemo<CommandHost>(
    () => ({
      context: host.context,
      editor: {
        ...host.editor,
        surfaces: { ...surfaces, openPalette: () => setPalette(true), openShortcuts: () => setDialog(true) },
      },
    }),
    [host, surfaces],
  );
  const run = useCallback(
    (action: string, target?: Target) => runCommand(commands, fullHost, action, target),
    [commands, fullHost],
  );

  // The window listener lives as long as the editor; it reads the newest bindings and commands.
  const latest = useRef({ bindings, run });
  useEffect(() => {
    latest.current = { bindings, run };
  }, [bindings, run]);
  useEffect(
    () => listenForKeys(window, { apple, bindings: () => latest.current.bindings, run: (action) => latest.current.run(action) }),
    [apple],
  );

  const api = useMemo<CommandsApi>(
    () => ({
      commands,
      bindings,
      apple,
      chordFor: (action) => {
        const chord = firstChordOf(bindings, action);
        return chord && chordText(chord, apple);
      },
      run,
      context: host.context,
      openMenu: setMenu,
    }),
    [commands, bindings, apple, run, host.context],
  );

  return (
    <CommandsContext.Provider value={api}>
      <div
        className="contents"
        onContextMenu={(event) => openFromEvent(event.nativeEvent, api)}
        onPointerDown={(event) => {
          // The secondary button comes as a contextmenu event; Control with the primary one on Apple does not everywhere.
          if (event.button === 0 && isMenuPress(event, apple)) openFromEvent(event.nativeEvent, api);
        }}
      >
        {children}
      </div>
      <CommandPalette open={palette} onOpenChange={setPalette} />
      <ShortcutsDialog open={dialog} onOpenChange={setDialog} settings={shortcuts} />
      <ContextMenu menu={menu} onClose={() => setMenu(null)} />
    </CommandsContext.Provider>
  );
}

/** A right click opens the menu of what lies under the pointer; the page's text selection stays. */
function openFromEvent(event: MouseEvent, api: CommandsApi) {
  const element = event.target instanceof Element ? event.target : null;
  if (!element) return;
  event.preventDefault();
  api.openMenu({ x: event.clientX, y: event.clientY, target: targetAt(element, api.context()) });
}
