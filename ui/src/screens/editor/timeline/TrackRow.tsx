// One track's row: its header, fixed while the lane scrolls, and the lane the row's items are drawn on.
import { ChevronDownIcon, ChevronRightIcon, LockIcon, LockOpenIcon } from "lucide-react";
import { type ComponentProps, createContext, type PointerEvent as ReactPointerEvent, type ReactNode, useContext } from "react";
import { cn } from "@/lib/utils";
import { useCommands } from "../kit/commands-context";
import { SOUND_TRACKS } from "../commands/timeline";
import { TRACK_NAMES, type TrackName } from "../model/tracks";
import type { StartEnd } from "../model/document";
import type { Snapshot } from "../session/store-types";
import type { TimelineDrag } from "../kit/use-grip-drag";
import { type Press, rowHeightPx, TRACK_HEADER_PX } from "../model/timeline-view";
import { type Grip } from "../model/timeline-drag";

/** What every row reads from the timeline. */
export interface Lanes {
  level: number;
  snapshot: Snapshot;
  drag: TimelineDrag;
  lengthMs: number;
  /** The clip times near enough to the part in view to be drawn. */
  shownMs: StartEnd;
  /** Whether an item over this range is near enough to the part in view to be drawn. */
  drawn: (range: StartEnd) => boolean;
  /** Whether the clip may be edited now. */
  editable: boolean;
  /** The clip time under a pointer. */
  msAt: (clientX: number) => number;
  /** A press on an item: the selection rules; says whether a drag may follow. */
  pressItem: (id: string, press: Press & { primary: boolean }) => boolean;
  isSelected: (id: string) => boolean;
}

export const LanesContext = createContext<Lanes | null>(null);

export function useLanes(): Lanes {
  const lanes = useContext(LanesContext);
  if (!lanes) throw new Error("A timeline row is drawn outside the timeline.");
  return lanes;
}

/** Whether a press is the primary button with Shift or the platform's command key. */
export function pressOf(event: ReactPointerEvent, apple: boolean) {
  return {
    adds: event.shiftKey || (apple ? event.metaKey : event.ctrlKey),
    secondary: event.button === 2,
    primary: event.button === 0,
  };
}

/** Whether a track's items may be dragged now: an editable clip, the track neither locked nor folded. */
export function useDraggable(track: TrackName): boolean {
  const { editable, snapshot } = useLanes();
  return editable && !snapshot.locked.includes(track) && !snapshot.collapsed.includes(track);
}

function HeaderButton({
  label,
  title,
  pressed,
  onClick,
  children,
}: {
  label: string;
  title?: string;
  pressed?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={title ?? label}
      aria-pressed={pressed}
      className={cn(
        "flex size-5 items-center justify-center rounded text-[10px] font-semibold hover:bg-muted [&_svg]:size-3.5",
        pressed && "bg-amber-500/80 text-black hover:bg-amber-500",
      )}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

function TrackHeader({ track }: { track: TrackName }) {
  const { run } = useCommands();
  const { snapshot } = useLanes();
  const name = TRACK_NAMES[track];
  const folded = snapshot.collapsed.includes(track);
  const locked = snapshot.locked.includes(track);
  const runOn = (command: string) => () => run(command, { kind: "track", track });
  const group = SOUND_TRACKS[track];
  const muted = group !== undefined && snapshot.view.audio.mix[group].muted;
  return (
    <div
      className="sticky left-0 z-20 flex shrink-0 items-center gap-0.5 border-r border-b bg-muted px-1 text-xs"
      style={{ width: TRACK_HEADER_PX }}
      data-target-kind="track"
      data-target-track={track}
    >
      <HeaderButton label={`${folded ? "Open" : "Fold"} the ${name} row`} onClick={runOn("timeline.track.toggleCollapsed")}>
        {folded ? <ChevronRightIcon /> : <ChevronDownIcon />}
      </HeaderButton>
      <span className="min-w-0 flex-1 truncate font-medium">{name}</span>
      {group && (
        <>
          <HeaderButton
            label={muted ? "Unmute in the clip" : "Mute in the clip"}
            pressed={muted}
            onClick={runOn("timeline.track.toggleMute")}
          >
            M
          </HeaderButton>
          <HeaderButton
            label={snapshot.soloed === track ? "Stop soloing" : "Solo in the preview"}
            pressed={snapshot.soloed === track}
            onClick={runOn("timeline.track.toggleSolo")}
          >
            S
          </HeaderButton>
        </>
      )}
      <HeaderButton
        label={`${locked ? "Unlock" : "Lock"} the ${name} track`}
        title={locked ? "Locked. Click to unlock." : "Lock this track"}
        pressed={locked}
        onClick={runOn("timeline.track.toggleLock")}
      >
        {locked ? <LockIcon /> : <LockOpenIcon />}
      </HeaderButton>
    </div>
  );
}

/** A track's row; its children are drawn in clip time on the lane. */
export function TrackRow({
  track,
  label,
  children,
  ...lane
}: { track: TrackName; label?: string; children: ReactNode } & Pick<ComponentProps<"div">, "onPointerMove" | "onPointerLeave">) {
  const { snapshot } = useLanes();
  const folded = snapshot.collapsed.includes(track);
  return (
    <div className="flex" style={{ height: rowHeightPx(track, folded) }} data-track={track}>
      <TrackHeader track={track} />
      <div
        role="list"
        aria-label={label ?? TRACK_NAMES[track]}
        data-lane
        data-target-kind="timeline"
        {...lane}
        className={cn(
          "relative flex-1 border-b",
          snapshot.locked.includes(track) && "opacity-50",
          folded && "overflow-hidden [&>*]:pointer-events-none",
        )}
      >
        {children}
      </div>
    </div>
  );
}

type EdgeGrip = Exclude<Grip, "whole">;

/** The grips at an item's two ends, each named by what dragging it does. */
export function EdgeGrips({
  labels,
  onGrab,
}: {
  labels: Readonly<Record<EdgeGrip, string>>;
  onGrab: (event: ReactPointerEvent, grip: EdgeGrip) => void;
}) {
  return (["start", "end"] as const).map((grip) => (
    <div
      key={grip}
      role="separator"
      aria-orientation="vertical"
      aria-label={labels[grip]}
      title={labels[grip]}
      className={cn("absolute top-0 bottom-0 w-1.5 cursor-ew-resize hover:bg-amber-400", grip === "start" ? "left-0" : "right-0")}
      onPointerDown={(event) => onGrab(event, grip)}
    />
  ));
}
