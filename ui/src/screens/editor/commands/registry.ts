// The editor's commands in one ordered list, and how keys, menus and the palette ask and run them.
import { CANVAS_COMMANDS } from "./canvas";
import { EDIT_COMMANDS } from "./edit";
import { FRAMING_COMMANDS } from "./framing";
import { FOLLOW_COMMANDS } from "./follow";
import { GENERAL_COMMANDS } from "./general";
import { MARKER_COMMANDS, RANGE_COMMANDS } from "./markers";
import { PLAYBACK_COMMANDS } from "./playback";
import { targetOfSelection } from "./rules";
import { SELECTION_COMMANDS } from "./selection";
import { TIMELINE_COMMANDS } from "./timeline";
import { TRANSCRIPT_COMMANDS } from "./transcript";
import {
  reasonOf,
  type Availability,
  type Command,
  type CommandContext,
  type CommandEditor,
  type MenuKind,
  type Target,
} from "./types";
import { VIEW_COMMANDS } from "./view";

/** Every command in registry order: the palette's order for an empty query and the order of menu groups. */
export const COMMANDS: readonly Command[] = [
  ...GENERAL_COMMANDS,
  ...SELECTION_COMMANDS,
  ...PLAYBACK_COMMANDS,
  ...TIMELINE_COMMANDS,
  ...EDIT_COMMANDS,
  ...MARKER_COMMANDS,
  ...RANGE_COMMANDS,
  ...TRANSCRIPT_COMMANDS,
  ...CANVAS_COMMANDS,
  ...FRAMING_COMMANDS,
  ...FOLLOW_COMMANDS,
  ...VIEW_COMMANDS,
];

export const labelOf = (command: Command, context: CommandContext) =>
  typeof command.label === "string" ? command.label : command.label(context);

/** The editor as the command surfaces reach it: its operations and a context for a target. */
export interface CommandHost {
  editor: CommandEditor;
  /** The context now; without a target it follows the selection. */
  context: (target?: Target) => CommandContext;
}

/** A context whose target follows the selection unless one is given. */
export function contextFor(base: Omit<CommandContext, "target">, target?: Target): CommandContext {
  return { ...base, target: target ?? targetOfSelection(base.state.selection, base) };
}

/** Runs the command only when it is available; says whether it ran. */
export function runCommand(commands: readonly Command[], host: CommandHost, id: string, target?: Target): boolean {
  const command = commands.find((c) => c.id === id);
  if (!command) return false;
  const context = host.context(target);
  if (command.when(context).state !== "available") return false;
  command.run(host.editor, context);
  return true;
}

export interface Entry {
  command: Command;
  label: string;
  availability: Availability;
  reason: string | null;
  checked: boolean;
}

function entryOf(command: Command, context: CommandContext): Entry | null {
  const availability = command.when(context);
  if (availability.state === "hidden") return null;
  return {
    command,
    label: labelOf(command, context),
    availability,
    reason: reasonOf(availability),
    checked: command.checked?.(context) ?? false,
  };
}

/** Toolbar menu entries for some command ids; hidden ones are left out. */
export function entriesFor(commands: readonly Command[], ids: readonly string[], context: CommandContext): Entry[] {
  return ids.flatMap((id) => {
    const command = commands.find((c) => c.id === id);
    const entry = command && entryOf(command, context);
    return entry ? [entry] : [];
  });
}

/** What a context menu on this kind of target offers, grouped, groups in the order of their first command. */
export function menuEntries(commands: readonly Command[], kind: MenuKind, context: CommandContext): Entry[][] {
  const groups = new Map<string, Entry[]>();
  for (const command of commands) {
    if (!command.menus?.includes(kind)) continue;
    const entry = entryOf(command, context);
    if (!entry) continue;
    const group = command.group ?? command.category;
    groups.set(group, [...(groups.get(group) ?? []), entry]);
  }
  return [...groups.values()];
}

/** Commands the palette lists: not hidden, not kept out of it. */
export function paletteCommands(commands: readonly Command[], context: CommandContext): Entry[] {
  return commands.flatMap((command) => {
    const entry = command.palette === false ? null : entryOf(command, context);
    return entry ? [entry] : [];
  });
}
