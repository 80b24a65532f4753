// What the editor's views ask of its commands; the frame's CommandsProvider answers.
import { createContext, useContext } from "react";
import type { Binding } from "../commands/keymap";
import type { Command, CommandContext, Target } from "../commands/types";
import type { OpenMenu } from "./ContextMenu";

export interface CommandsApi {
  commands: readonly Command[];
  bindings: readonly Binding[];
  apple: boolean;
  /** The shown chord of a command's first binding, or null. */
  chordFor: (action: string) => string | null;
  run: (action: string, target?: Target) => boolean;
  context: (target?: Target) => CommandContext;
  openMenu: (menu: OpenMenu) => void;
}

export const CommandsContext = createContext<CommandsApi | null>(null);

export function useCommands(): CommandsApi {
  const api = useContext(CommandsContext);
  if (!api) throw new Error("useCommands outside CommandsProvider");
  return api;
}
