// The timeline's toolbar: its commands, the trim mode, zoom and where the playhead is.
import {
  BookmarkPlusIcon,
  CopyIcon,
  LocateFixedIcon,
  MagnetIcon,
  MinusIcon,
  PlusIcon,
  ScissorsIcon,
  Trash2Icon,
  UnlinkIcon,
} from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { CommandButton } from "../kit/CommandButton";
import { useCommands } from "../kit/commands-context";
import { type TimelineSurfaces, useSnapshot } from "../kit/EditorContext";
import { usePlayhead } from "../kit/use-playback";
import { formatTimecode } from "../model/timecode";
import { MAX_ZOOM } from "../model/timeline-zoom";
import { GoToMoment } from "./GoToMoment";

const TOOL_COMMANDS = [
  ["timeline.clip.split", ScissorsIcon],
  ["edit.duplicate", CopyIcon],
  ["edit.delete", Trash2Icon],
  ["timeline.clip.audio.toggleLink", UnlinkIcon],
  ["marker.add", BookmarkPlusIcon],
  ["view.toggleSnapping", MagnetIcon],
  ["view.followPlayhead", LocateFixedIcon],
] as const;

const MODES = [
  ["trim", "Trim"],
  ["roll", "Roll"],
  ["slip", "Slip"],
  ["slide", "Slide"],
  ["cut", "Cut"],
] as const;

// Drawn apart so that playing does not draw the toolbar again.
function PlayheadMoment({ lengthMs, frameRate }: { lengthMs: number; frameRate: number | null }) {
  return <GoToMoment playheadMs={usePlayhead()} lengthMs={lengthMs} frameRate={frameRate} />;
}

export function TimelineToolbar(props: {
  level: number;
  lengthMs: number;
  frameRate: number | null;
  zoomAs: TimelineSurfaces["zoomTimeline"];
}) {
  const { level, lengthMs, frameRate, zoomAs } = props;
  const commands = useCommands();
  const { trimMode } = useSnapshot();
  return (
    <div role="toolbar" aria-label="Timeline tools" className="flex items-center gap-1 border-b px-2 py-0.5">
      {TOOL_COMMANDS.map(([command, Icon]) => (
        <CommandButton key={command} command={command} variant="ghost" size="icon-xs">
          <Icon />
        </CommandButton>
      ))}
      <div role="radiogroup" aria-label="Trim mode" className="flex rounded-md border p-0.5">
        {MODES.map(([mode, name]) => (
          <button
            key={mode}
            type="button"
            role="radio"
            aria-checked={trimMode === mode}
            className={cn("rounded px-2 py-0.5 text-xs", trimMode === mode && "bg-primary text-primary-foreground")}
            onClick={() => commands.run(`timeline.mode.${mode}`)}
          >
            {name}
          </button>
        ))}
      </div>
      <Button variant="ghost" size="icon-xs" aria-label="Zoom out" disabled={level <= 0} onClick={() => zoomAs("out")}>
        <MinusIcon />
      </Button>
      <Button variant="ghost" size="icon-xs" aria-label="Zoom in" disabled={level >= MAX_ZOOM} onClick={() => zoomAs("in")}>
        <PlusIcon />
      </Button>
      <Button variant="ghost" size="xs" onClick={() => zoomAs("fit")}>
        Fit
      </Button>
      <span className="ml-auto font-mono text-xs tabular-nums" aria-label="Playhead and clip length">
        <PlayheadMoment lengthMs={lengthMs} frameRate={frameRate} /> / {formatTimecode(lengthMs, frameRate)}
      </span>
    </div>
  );
}
