// The command palette: every offered command, searched by the palette score.
import { useMemo, useState, type KeyboardEvent } from "react";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { cn } from "@/lib/utils";
import { useCommands } from "../kit/commands-context";
import { commandScore, rank } from "../commands/palette";
import { paletteCommands } from "../commands/registry";

export function CommandPalette({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="gap-2 p-3" showCloseButton={false} aria-describedby={undefined}>
        <DialogTitle className="sr-only">Show all commands</DialogTitle>
        {open && <PaletteBody onClose={() => onOpenChange(false)} />}
      </DialogContent>
    </Dialog>
  );
}

function PaletteBody({ onClose }: { onClose: () => void }) {
  const { commands, context, run, chordFor } = useCommands();
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  // The palette lists what could run when it was opened.
  const [entries] = useState(() => paletteCommands(commands, context()));
  const shown = useMemo(
    () => rank(entries, query, (entry) => commandScore(query, entry.label, entry.command.category)),
    [entries, query],
  );
  const at = shown.length === 0 ? -1 : Math.min(highlight, shown.length - 1);

  const onKeyDown = (event: KeyboardEvent) => {
    if (shown.length === 0) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((at + step + shown.length) % shown.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const entry = shown[at];
      if (entry.availability.state !== "available") return;
      onClose();
      run(entry.command.id);
    }
  };

  return (
    <>
      <Input
        autoFocus
        aria-label="Search commands"
        placeholder="Search commands"
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setHighlight(0);
        }}
        onKeyDown={onKeyDown}
        role="combobox"
        aria-expanded="true"
        aria-controls="command-palette-list"
        aria-activedescendant={at >= 0 ? `palette-${shown[at].command.id}` : undefined}
      />
      {shown.length === 0 ? (
        <p className="px-2 py-3 text-sm text-muted-foreground">No command matches “{query.trim()}”.</p>
      ) : (
        <ul id="command-palette-list" role="listbox" aria-label="Commands" className="max-h-96 overflow-y-auto">
          {shown.map((entry, i) => {
            const chord = chordFor(entry.command.id);
            const available = entry.availability.state === "available";
            return (
              <li
                key={entry.command.id}
                id={`palette-${entry.command.id}`}
                role="option"
                aria-selected={i === at}
                aria-disabled={!available}
                className={cn(
                  "flex items-center gap-2 rounded-sm px-2 py-1.5 text-sm",
                  i === at && "bg-accent",
                  !available && "opacity-60",
                )}
                onMouseMove={() => setHighlight(i)}
                onClick={() => {
                  if (!available) return;
                  onClose();
                  run(entry.command.id);
                }}
              >
                <span className="flex flex-col">
                  <span>{entry.label}</span>
                  {entry.reason && <span className="text-xs text-muted-foreground">{entry.reason}</span>}
                </span>
                {chord && <kbd className="ml-auto font-mono text-xs text-muted-foreground">{chord}</kbd>}
              </li>
            );
          })}
        </ul>
      )}
    </>
  );
}
