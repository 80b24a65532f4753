// A toolbar button bound to a command: its label, why it cannot run, its keys and its pressed state.
import type { ComponentProps } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { useCommands } from "./commands-context";
import { entriesFor } from "../commands/registry";
import type { Target } from "../commands/types";

/** Without children the button reads its label; without a target the command acts on the selection. */
export function CommandButton({
  command,
  target,
  className,
  onRan,
  children,
  ...props
}: { command: string; target?: Target; onRan?: () => void } & Omit<ComponentProps<typeof Button>, "onClick">) {
  const { commands, context, run, chordFor } = useCommands();
  const [entry] = entriesFor(commands, [command], context(target));
  if (!entry) return null;
  const chord = chordFor(command);
  const available = entry.availability.state === "available";
  // A disabled button shows no tooltip, so an unavailable one stays focusable and says why.
  return (
    <Button
      aria-label={entry.label}
      title={[chord ? `${entry.label} (${chord})` : entry.label, entry.reason].filter(Boolean).join("\n")}
      aria-pressed={entry.command.checked ? entry.checked : undefined}
      aria-disabled={!available}
      className={cn(!available && "opacity-50", className)}
      onClick={() => run(command, target) && onRan?.()}
      {...props}
    >
      {children ?? entry.label}
    </Button>
  );
}
