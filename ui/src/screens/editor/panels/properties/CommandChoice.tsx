import { useId } from "react";
import { useCommands } from "../../commands/CommandsProvider";
import { COMMANDS, entriesFor } from "../../commands/registry";
import type { Target } from "../../commands/types";

interface CommandChoiceProps {
  label: string;
  /** The commands of one group, in the order offered; hidden ones are left out. */
  group: string;
  target: Target;
  /** The command that gives what the item has now; listed even when the group lacks it. */
  current: string;
  optionText?: (id: string, label: string) => string;
}

const groupIds = (group: string) => COMMANDS.filter((command) => command.group === group).map((command) => command.id);

/** A choice among the commands of one group, each run on the target when picked. */
export function CommandChoice({ label, group, target, current, optionText = (_id, text) => text }: CommandChoiceProps) {
  const id = useId();
  const { context, run } = useCommands();
  const entries = entriesFor(COMMANDS, groupIds(group), context(target));
  if (entries.length === 0) return null;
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
