// Above the stage: the Transcript toggle, the clip's shape, its layout, whether
// the engine tracks it, the commands palette, the keyboard shortcuts and the
// selection's other actions.
import { Check, Keyboard, SquareTerminal } from "lucide-react";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { CommandButton } from "../kit/CommandButton";
import { useCommands } from "../kit/commands-context";
import { MenuBody, MoreActionsMenu } from "../kit/ContextMenu";
import { entriesFor, menuEntries } from "../commands/registry";
import type { Target } from "../commands/types";
import { useSnapshot } from "../kit/EditorContext";
import { LAYOUT_CATALOGUE, SHAPE_NAMES, shapeText } from "../model/framing-rules";
import { TemplateButton } from "./template/TemplateButton";
import { layoutTitle, selectedPieces } from "./layout-title";

export const SHAPE_NOT_RENDERED = "Which shapes a moment is rendered in is chosen when the run is set up.";

/** The clip's shape; the moment's other shapes are rendered or not when its run is set up. */
function ShapeMenu() {
  const { view } = useSnapshot();
  const current = view.frame.aspectRatio;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm" aria-label={`Shape: ${shapeText(current)}`}>
          <span className="@min-[46rem]:hidden">{current}</span>
          <span className="@max-[46rem]:hidden">{shapeText(current)}</span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="w-72">
        {Object.keys(SHAPE_NAMES).map((shape) => (
          <DropdownMenuItem key={shape} disabled={shape !== current} className="flex-col items-start gap-0.5">
            <span className="flex w-full items-center justify-between">
              {shapeText(shape)}
              {shape === current && <Check aria-label="This clip's shape" className="size-4" />}
            </span>
            {shape !== current && <span className="text-xs text-muted-foreground">{SHAPE_NOT_RENDERED}</span>}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** The selected pieces' framing and layout commands. */
const PIECE_LAYOUT_COMMANDS = [
  "timeline.clip.framing.auto",
  "timeline.clip.framing.fit",
  "timeline.clip.framing.fill",
  ...Object.keys(LAYOUT_CATALOGUE).map((layout) => `timeline.clip.layout.${layout}`),
];

/** For selected pieces their framing; for the clip, the canvas's commands of the layout group. */
function LayoutMenu() {
  const commands = useCommands();
  const { view, selection } = useSnapshot();
  const pieces = selectedPieces(view, selection);
  const target: Target = pieces.length > 0 ? { kind: "items", ids: pieces.map((piece) => piece.id) } : { kind: "canvas" };
  const context = commands.context(target);
  const groups =
    pieces.length > 0
      ? [entriesFor(commands.commands, PIECE_LAYOUT_COMMANDS, context)]
      : menuEntries(commands.commands, "canvas", context).filter((group) => group[0].command.group === "layout");
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm">
          <span className="@max-[40rem]:sr-only">Layout: </span>
          {layoutTitle(view, selection)}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="min-w-56">
        <MenuBody groups={groups.filter((group) => group.length > 0)} target={target} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

const TRACKER_COMMANDS = ["framing.tracker.on", "framing.tracker.off"];

/** Whether the engine tracks the picture, with the two commands that hand it over or hold it still. */
function TrackerMenu() {
  const commands = useCommands();
  const target: Target = { kind: "canvas" };
  const entries = entriesFor(commands.commands, TRACKER_COMMANDS, commands.context(target));
  const tracking = entries.some((entry) => entry.command.id === "framing.tracker.on" && entry.checked);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm">
          Tracker: {tracking ? "ON" : "OFF"}
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="start" className="min-w-56">
        <MenuBody groups={[entries]} target={target} />
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

// A narrow bar, beside both side panels, keeps every control in view by shortening its labels.
export function CanvasBar({ transcriptOpen, onTranscript }: { transcriptOpen: boolean; onTranscript: () => void }) {
  const { run } = useCommands();
  return (
    <div
      data-slot="canvas-bar"
      className="@container flex h-9 shrink-0 items-center gap-1 overflow-x-auto overflow-y-hidden border-b px-2 [scrollbar-width:none] [&>*]:shrink-0"
    >
      <Button variant="ghost" size="sm" aria-pressed={transcriptOpen} onClick={onTranscript}>
        Transcript
      </Button>
      <ShapeMenu />
      <LayoutMenu />
      <TrackerMenu />
      <TemplateButton />
      <div className="flex-1" />
      <Button variant="ghost" size="sm" onClick={() => run("view.commandPalette")}>
        <SquareTerminal aria-hidden className="@min-[46rem]:hidden" />
        <span className="@max-[46rem]:sr-only">Commands</span>
      </Button>
      <CommandButton command="view.shortcuts" variant="ghost" size="icon">
        <Keyboard aria-hidden />
      </CommandButton>
      <MoreActionsMenu />
    </div>
  );
}
