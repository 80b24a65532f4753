// Above the stage: the Transcript toggle, the clip's shape, the commands
// palette, the keyboard shortcuts and the selection's other actions.
import { Check, Keyboard } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { CommandButton } from "../commands/CommandButton";
import { useCommands } from "../commands/CommandsProvider";
import { MoreActionsMenu } from "../commands/ContextMenu";
import { useSnapshot } from "../frame/EditorContext";
import { SHAPE_NAMES, shapeText } from "../panels/framing-rules";

export const SHAPE_NOT_RENDERED = "Which shapes a moment is rendered in is chosen when the run is set up.";

/** The clip's shape; the moment's other shapes are rendered or not when its run is set up. */
function ShapeMenu() {
  const { view } = useSnapshot();
  const current = view.frame.aspectRatio;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm" aria-label="Shape">
          {shapeText(current)}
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

export function CanvasBar({ transcriptOpen, onTranscript }: { transcriptOpen: boolean; onTranscript: () => void }) {
  const { run } = useCommands();
  return (
    <div data-slot="canvas-bar" className="flex items-center gap-2 border-b px-2 py-1">
      <Button variant="ghost" size="sm" aria-pressed={transcriptOpen} onClick={onTranscript}>
        Transcript
      </Button>
      <ShapeMenu />
      <div className="flex-1" />
      <Button variant="ghost" size="sm" onClick={() => run("view.commandPalette")}>
        Commands
      </Button>
      <CommandButton command="view.shortcuts" variant="ghost" size="icon">
        <Keyboard aria-hidden />
      </CommandButton>
      <MoreActionsMenu />
    </div>
  );
}
