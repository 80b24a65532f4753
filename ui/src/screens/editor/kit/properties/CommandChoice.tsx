import { useId } from "react";
import { CommandButton } from "../CommandButton";
import { useCommands } from "../commands-context";
import { COMMANDS, entriesFor } from "../../commands/registry";
import type { Target } from "../../commands/types";

interface CommandChoiceProps {
  label: string;
  /** The commands offered, in order; hidden ones are left out. */
  ids: readonly string[];
  target: Target;
  /** The command that gives what the item has now, listed even when not offered; else the checked one. */
  current?: string;
  optionText?: (id: string, label: string) => string;
}

/** The ids of a group's commands, those starting with `prefix` only. */
export const groupIds = (group: string, prefix = "") =>
  COMMANDS.filter((command) => command.group === group && command.id.startsWith(prefix)).map((command) => command.id);

/** A choice among some commands, each run on the target when picked. */
export function CommandChoice({ label, ids, target, current: given, optionText = (_id, text) => text }: CommandChoiceProps) {
  const id = useId();
  const { context, run } = useCommands();
  const entries = entriesFor(COMMANDS, ids, context(target));
  if (entries.length === 0) return null;
  const current = given ?? entries.find((entry) => entry.checked)?.command.id ?? "";
  const listed = entries.some((entry) => entry.command.id === current);
  const held = entries.every((entry) => entry.availability.state !== "available") ? entries[0].reason : null;
  return (
    <div className="flex flex-col gap-1 text-xs">
      <label htmlFor={id}>{label}</label>
      <select
        id={id}
        className="h-8 rounded-md border bg-background px-2 disabled:opacity-50"
        value={current}
        disabled={held !== null}
        title={held ?? undefined}
        onChange={(event) => run(event.target.value, target)}
      >
        {!listed && <option value={current}>{optionText(current, current)}</option>}
        {entries.map((entry) => (
          <option
            key={entry.command.id}
            value={entry.command.id}
            disabled={entry.availability.state !== "available"}
            title={entry.reason ?? undefined}
          >
            {optionText(entry.command.id, entry.label)}
          </option>
        ))}
      </select>
      {held && <p className="text-muted-foreground">{held}</p>}
    </div>
  );
}

/** A button for each offered command of the list, run on the selection. */
export function CommandButtons({ ids }: { ids: readonly string[] }) {
  const { context } = useCommands();
  const entries = entriesFor(COMMANDS, ids, context());
  if (entries.length === 0) return null;
  return (
    <div className="flex flex-wrap gap-1">
      {entries.map((entry) => (
        <CommandButton key={entry.command.id} command={entry.command.id} size="sm" variant="outline">
          {entry.label}
        </CommandButton>
      ))}
    </div>
  );
}
