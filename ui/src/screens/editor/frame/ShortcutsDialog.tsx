// The "Keyboard shortcuts" dialog: find an action, add or remove its keys, put defaults back.
import { PlusIcon, RotateCcwIcon, XIcon } from "lucide-react";
import { useMemo, useState, type KeyboardEvent } from "react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { useCommands } from "../kit/commands-context";
import type { ShortcutSettings } from "./CommandsProvider";
import { chordOf, chordsOf, chordText, conflictsOf, isReserved } from "../commands/keymap";
import { commandScore, rank } from "../commands/palette";
import { labelOf } from "../commands/registry";
import { CATEGORIES, type Command } from "../commands/types";

const LONE_MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "OS", "AltGraph"]);

type Recording = { action: string; chord: string | null; conflicts: readonly string[] };

export function ShortcutsDialog({
  open,
  onOpenChange,
  settings,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  settings: ShortcutSettings;
}) {
  const [recording, setRecording] = useState<Recording | null>(null);
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) setRecording(null);
        onOpenChange(next);
      }}
    >
      <DialogContent
        className="sm:max-w-2xl"
        onEscapeKeyDown={(event) => {
          // Escape closes an open field before the dialog.
          if (recording) {
            event.preventDefault();
            setRecording(null);
          }
        }}
      >
        <DialogHeader>
          <DialogTitle>Keyboard shortcuts</DialogTitle>
          <DialogDescription>
            Find an action, then add or remove the keys it answers to. Changes are kept on this machine and apply to every clip.
          </DialogDescription>
        </DialogHeader>
        {open && <ShortcutsBody settings={settings} recording={recording} setRecording={setRecording} />}
      </DialogContent>
    </Dialog>
  );
}

function ShortcutsBody({
  settings,
  recording,
  setRecording,
}: {
  settings: ShortcutSettings;
  recording: Recording | null;
  setRecording: (r: Recording | null) => void;
}) {
  const { commands, bindings, apple, context } = useCommands();
  const [query, setQuery] = useState("");
  const labels = useMemo(() => {
    const now = context();
    return new Map(commands.map((c) => [c.id, labelOf(c, now)]));
  }, [commands, context]);
  const labelFor = (id: string) => labels.get(id) ?? "another action";
  const shownChords = (id: string) => chordsOf(bindings, id).map((chord) => chordText(chord, apple));
  const changed = (id: string) => Object.hasOwn(settings.shortcuts, id);

  const found = rank(commands, query, (c) => commandScore(query, labelFor(c.id), [c.category, ...shownChords(c.id)].join(" ")));
  const sections = CATEGORIES.map((category) => ({ category, rows: found.filter((c) => c.category === category) })).filter(
    (s) => s.rows.length > 0,
  );

  const addChord = (action: string, chord: string) => {
    const kept = chordsOf(bindings, action).filter((c) => c !== chord);
    settings.setShortcut(action, [...kept, chord]);
    setRecording(null);
  };

  const takeChord = (r: Recording & { chord: string }) => {
    for (const other of r.conflicts)
      settings.setShortcut(
        other,
        chordsOf(bindings, other).filter((c) => c !== r.chord),
      );
    addChord(r.action, r.chord);
  };

  const onRecordKey = (event: KeyboardEvent, action: string) => {
    if (LONE_MODIFIERS.has(event.key) || (event.key === "Tab" && !event.ctrlKey && !event.metaKey)) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Escape") {
      setRecording(null);
      return;
    }
    const chord = chordOf(event.nativeEvent, apple);
    const conflicts = conflictsOf(bindings, action, chord).map((b) => b.action);
    if (!isReserved(chord) && conflicts.length === 0) addChord(action, chord);
    // A reserved chord is refused whatever else holds it.
    else setRecording({ action, chord, conflicts: isReserved(chord) ? [] : [...new Set(conflicts)] });
  };

  return (
    <div className="flex min-h-0 flex-col gap-3">
      <Input
        aria-label="Search shortcuts"
        placeholder="Search by action, area or key"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
      />
      <div className="max-h-[60vh] overflow-y-auto pr-1">
        {sections.length === 0 && <p className="py-4 text-sm text-muted-foreground">No action matches “{query.trim()}”.</p>}
        {sections.map(({ category, rows }) => {
          const changedHere = rows.filter((c) => changed(c.id)).map((c) => c.id);
          return (
            <section key={category} aria-label={category} className="py-2">
              <div className="flex items-center justify-between">
                <h3 className="text-sm font-semibold">{category}</h3>
                {changedHere.length > 0 && (
                  <Button variant="ghost" size="sm" onClick={() => settings.resetShortcuts(changedHere)}>
                    Reset {category.toLowerCase()}
                  </Button>
                )}
              </div>
              <ul>
                {rows.map((command) => (
                  <ShortcutRow
                    key={command.id}
                    command={command}
                    label={labelFor(command.id)}
                    chords={chordsOf(bindings, command.id)}
                    changed={changed(command.id)}
                    recording={recording?.action === command.id ? recording : null}
                    show={(chord) => chordText(chord, apple)}
                    conflictLabels={(recording?.conflicts ?? []).map(labelFor)}
                    onRecord={() => setRecording({ action: command.id, chord: null, conflicts: [] })}
                    onRecordKey={(event) => onRecordKey(event, command.id)}
                    onRemove={(chord) =>
                      settings.setShortcut(
                        command.id,
                        chordsOf(bindings, command.id).filter((c) => c !== chord),
                      )
                    }
                    onReset={() => settings.resetShortcuts([command.id])}
                    onUseHere={() => recording?.chord && takeChord({ ...recording, chord: recording.chord })}
                    onKeep={() => setRecording({ action: command.id, chord: null, conflicts: [] })}
                  />
                ))}
              </ul>
            </section>
          );
        })}
      </div>
      <div className="flex justify-end">
        <Button
          variant="outline"
          disabled={Object.keys(settings.shortcuts).length === 0}
          onClick={() => settings.resetShortcuts()}
        >
          Reset all
        </Button>
      </div>
    </div>
  );
}

function ShortcutRow({
  command,
  label,
  chords,
  changed,
  recording,
  show,
  conflictLabels,
  onRecord,
  onRecordKey,
  onRemove,
  onReset,
  onUseHere,
  onKeep,
}: {
  command: Command;
  label: string;
  chords: string[];
  changed: boolean;
  recording: Recording | null;
  show: (chord: string) => string;
  conflictLabels: string[];
  onRecord: () => void;
  onRecordKey: (event: KeyboardEvent) => void;
  onRemove: (chord: string) => void;
  onReset: () => void;
  onUseHere: () => void;
  onKeep: () => void;
}) {
  const chord = recording?.chord;
  return (
    <li className="flex flex-wrap items-center gap-2 border-b py-1.5 text-sm last:border-b-0" data-command={command.id}>
      <span className="min-w-48 flex-1">{label}</span>
      {changed && <Badge variant="secondary">Changed</Badge>}
      {chords.map((c) => (
        <span key={c} className="inline-flex items-center gap-1 rounded border bg-muted px-1.5 font-mono text-xs">
          {show(c)}
          <button type="button" aria-label={`Remove ${show(c)} from ${label}`} onClick={() => onRemove(c)}>
            <XIcon className="size-3" />
          </button>
        </span>
      ))}
      <Button
        variant="ghost"
        size={chords.length > 0 ? "icon-sm" : "sm"}
        aria-label={`Add a shortcut to ${label}`}
        onClick={onRecord}
      >
        {chords.length > 0 ? <PlusIcon /> : "Add"}
      </Button>
      {changed && (
        <Button variant="ghost" size="icon-sm" aria-label={`Put ${label} back to its default`} onClick={onReset}>
          <RotateCcwIcon />
        </Button>
      )}
      {recording && (
        <div className="flex w-full flex-col gap-1 pl-2">
          <Input
            autoFocus
            readOnly
            aria-label={`Press the keys for ${label}`}
            value={chord ? show(chord) : "Press the keys, or Escape to stop"}
            onKeyDown={onRecordKey}
          />
          {chord && recording.conflicts.length === 0 && (
            <p className="text-destructive">The browser keeps {show(chord)} for itself. Try another.</p>
          )}
          {chord && recording.conflicts.length > 0 && (
            <div className="flex flex-wrap items-center gap-2">
              <p>
                {show(chord)} already runs {conflictLabels.join(", ")}.
              </p>
              <Button size="sm" onClick={onUseHere}>
                Use it here instead
              </Button>
              <Button size="sm" variant="outline" onClick={onKeep}>
                Keep it there
              </Button>
            </div>
          )}
        </div>
      )}
    </li>
  );
}
