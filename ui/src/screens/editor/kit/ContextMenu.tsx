// Context menus: what the element under the pointer names, and the grouped commands that act on it.
import { CheckIcon, EllipsisIcon } from "lucide-react";
import { Fragment } from "react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuShortcut,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { useCommands } from "./commands-context";
import { surfaceOf } from "../commands/dispatch";
import { menuEntries, type Entry } from "../commands/registry";
import { type CommandContext, type MenuKind, type Target } from "../commands/types";
import { TRACKS } from "../model/tracks";

export interface OpenMenu {
  x: number;
  y: number;
  target: Target;
}

const ITEM_KINDS = ["clip", "overlay", "marker", "layer"] as const;

/** Whether a pointer press asks for a context menu: the secondary button, or Control with the primary one on Apple. */
export function isMenuPress(press: { button: number; ctrlKey: boolean }, apple: boolean): boolean {
  return press.button === 2 || (apple && press.button === 0 && press.ctrlKey);
}

function numberAttribute(element: Element, name: string): number | null {
  const value = element.getAttribute(name);
  const n = value === null || value === "" ? NaN : Number(value);
  return Number.isFinite(n) ? n : null;
}

/** The target named by the nearest `data-target-*` element, else the surface's own empty space. */
export function targetAt(element: Element, context: Pick<CommandContext, "state">): Target {
  const named = element.closest("[data-target-kind]");
  const kind = named?.getAttribute("data-target-kind");
  if (named && kind) {
    const id = named.getAttribute("data-target-id");
    const item = ITEM_KINDS.find((k) => k === kind);
    if (item && id) {
      const { selection } = context.state;
      const many = selection.kind === "items" && selection.ids.includes(id);
      return many ? { kind: "items", ids: selection.ids } : { kind: item, id };
    }
    const track = TRACKS.find((t) => t === named.getAttribute("data-target-track"));
    if (kind === "track" && track) return { kind: "track", track };
    const phrase = numberAttribute(named, "data-target-phrase");
    const word = numberAttribute(named, "data-target-word");
    if (kind === "word" && phrase !== null && word !== null) return { kind: "word", phrase, word };
    const toWord = numberAttribute(named, "data-target-to-word");
    if (kind === "words" && phrase !== null && word !== null && toWord !== null) {
      return { kind: "words", from: { phrase, word }, to: { phrase, word: toWord } };
    }
    const atMs = numberAttribute(named, "data-target-at-ms");
    if ((kind === "timeline" || kind === "markers") && atMs !== null) return { kind, atMs };
    if (kind === "canvas") return { kind: "canvas" };
    if (kind === "selection") return { kind: "selection" };
  }
  return surfaceOf(element) === "canvas" ? { kind: "canvas" } : { kind: "none" };
}

const menuKindOf = (target: Target): MenuKind | null => (target.kind === "none" || target.kind === "phrase" ? null : target.kind);

export function MenuBody({ groups, target }: { groups: Entry[][]; target: Target }) {
  const { run, chordFor } = useCommands();
  if (groups.length === 0) return <p className="px-2 py-1.5 text-sm text-muted-foreground">Nothing to do here.</p>;
  return groups.map((group, i) => (
    <Fragment key={group[0].command.id}>
      {i > 0 && <DropdownMenuSeparator />}
      {group.map((entry) => {
        const chord = chordFor(entry.command.id);
        return (
          <DropdownMenuItem
            key={entry.command.id}
            disabled={entry.availability.state !== "available"}
            variant={entry.command.destructive ? "destructive" : "default"}
            onSelect={() => run(entry.command.id, target)}
          >
            <span className="flex w-4 justify-center">{entry.checked && <CheckIcon aria-label="On" />}</span>
            <span className="flex flex-col">
              <span>{entry.label}</span>
              {entry.reason && <span className="text-xs text-muted-foreground">{entry.reason}</span>}
            </span>
            {chord && <DropdownMenuShortcut>{chord}</DropdownMenuShortcut>}
          </DropdownMenuItem>
        );
      })}
    </Fragment>
  ));
}

function groupsFor(target: Target, commands: ReturnType<typeof useCommands>) {
  const kind = menuKindOf(target);
  return kind ? menuEntries(commands.commands, kind, commands.context(target)) : [];
}

/** The menu opened by a right click, at the pointer. */
export function ContextMenu({ menu, onClose }: { menu: OpenMenu | null; onClose: () => void }) {
  const commands = useCommands();
  return (
    <DropdownMenu open={menu !== null} onOpenChange={(open) => !open && onClose()} modal={false}>
      <DropdownMenuTrigger asChild>
        <span aria-hidden="true" className="pointer-events-none fixed size-0" style={{ left: menu?.x ?? 0, top: menu?.y ?? 0 }} />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="min-w-56">
        {menu && <MenuBody groups={groupsFor(menu.target, commands)} target={menu.target} />}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** The canvas bar's menu for the current selection; the canvas stands in when nothing or a caption is selected. */
export function MoreActionsMenu() {
  const commands = useCommands();
  const selected = commands.context().target;
  const target: Target = menuKindOf(selected) && selected.kind !== "canvas" ? selected : { kind: "canvas" };
  const label = target.kind === "canvas" ? "More actions" : "More actions for the selection";
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={label} title={label}>
          <EllipsisIcon />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="min-w-56">
        <MenuBody groups={groupsFor(target, commands)} target={target} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
