import { UnlinkIcon, Volume2Icon, VolumeXIcon } from "lucide-react";
import { type PointerEvent as ReactPointerEvent, useState } from "react";
import { cn } from "@/lib/utils";
import { useCommands } from "../kit/commands-context";
import { transitionName } from "../commands/timeline";
import { viewSequence } from "../model/change";
import type { SequenceEntry } from "../model/document-frame";
import { DEFAULT_TRANSITION_MS, isRefusal, splitAt } from "../model/sequence";
import { formatTimecode } from "../model/timecode";
import { LAYOUT_CATALOGUE } from "../model/framing-rules";
import { useEditor } from "../kit/EditorContext";
import { usePlayback } from "../kit/use-playback";
import { Filmstrip } from "./Filmstrip";
import { type Skim, Skimmer } from "./Skimmer";
import { pressOf, TrackRow, useDraggable, useLanes } from "./TrackRow";
import { type Handle, piecesAfterDrag } from "../kit/use-grip-drag";
import { pieceReadout, TRACK_HEADER_PX } from "../model/timeline-view";
import { type Grip, pieceDragDescribing, snapPoint, snapsNow, TRANSITION_DESCRIBING } from "../model/timeline-drag";
import { itemWidthPx, msToPx } from "../model/timeline-zoom";

const GRIPS = [
  { grip: "start", side: "left-0", label: "Start of piece", title: "Trim the start" },
  { grip: "end", side: "right-0", label: "End of piece", title: "Trim the end" },
] as const;

function framingTag(piece: SequenceEntry): string | null {
  const { framing } = piece;
  if (framing.kind === "fit") return "Framed: Fit";
  if (framing.kind === "fill") return "Framed: Fill";
  if (framing.kind === "layout") return `Framed: ${LAYOUT_CATALOGUE[framing.layout]?.short ?? framing.layout}`;
  return null;
}

function SoundIcon({ piece }: { piece: SequenceEntry }) {
  const kind = piece.audio.kind;
  if (kind === "detached") return <UnlinkIcon aria-label="Audio unlinked" />;
  if (kind === "muted") return <VolumeXIcon aria-label="Audio muted" />;
  return <Volume2Icon aria-label="Audio linked" />;
}

/** The pieces of the clip end to end: grips, transition edges, filmstrips; drags by the timeline's mode; cut mode. */
export function VideoRow({ pieces }: { pieces: readonly SequenceEntry[] }) {
  const { store } = useEditor();
  const { apple } = useCommands();
  const lanes = useLanes();
  const { level, snapshot, drag, msAt } = lanes;
  const draggable = useDraggable("video");
  const { view, trimMode } = snapshot;
  const frameRate = view.source.frameRate;
  const cutting = trimMode === "cut" && draggable;
  const [cutMs, setCutMs] = useState<number | null>(null);
  const [skim, setSkim] = useState<Skim | null>(null);
  const { playing } = usePlayback();
  const active = drag.drag?.handle;

  const cutAt = (clientX: number, altKey: boolean) => {
    const ms = msAt(clientX);
    return snapsNow(snapshot.snapping, altKey) ? snapPoint(ms, drag.targetsNow(null), level).ms : ms;
  };

  const hold = (
    event: ReactPointerEvent,
    handle: Extract<Handle, { kind: "piece" | "transition" }>,
    edges: readonly number[],
  ) => {
    drag.start(event, {
      handle,
      edges,
      dragged: { kind: "piece", id: handle.id },
      release: ({ byMs }) => {
        const clips = piecesAfterDrag(view, trimMode, handle, byMs);
        if (!clips) return;
        const describing =
          handle.kind === "piece"
            ? pieceDragDescribing(trimMode === "cut" ? "trim" : trimMode, handle.grip)
            : TRANSITION_DESCRIBING;
        store.run({ kind: "sequence", clips, describing });
      },
    });
  };

  const pressPiece = (event: ReactPointerEvent, piece: SequenceEntry, grip: Grip) => {
    if (cutting && event.button === 0 && !event.shiftKey) {
      const clips = splitAt(viewSequence(view), cutAt(event.clientX, event.altKey), frameRate);
      if (clips && !isRefusal(clips)) store.run({ kind: "sequence", clips, describing: "cutting a clip" });
      return;
    }
    if (!lanes.pressItem(piece.id, pressOf(event, apple)) || !draggable) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const range = [piece.timelineStartMs, piece.timelineEndMs];
    const slipping = grip === "whole" && trimMode === "slip";
    hold(
      event,
      { kind: "piece", id: piece.id, grip },
      slipping ? [] : grip === "whole" ? range : [range[grip === "start" ? 0 : 1]],
    );
  };

  const readout =
    active?.kind === "piece" && (trimMode === "slip" ? active.grip === "whole" : active.grip !== "whole")
      ? pieces.find((piece) => piece.id === active.id)
      : undefined;

  return (
    <TrackRow
      track="video"
      onPointerMove={(event) => {
        const lane = event.currentTarget.getBoundingClientRect();
        const view = event.currentTarget.closest("[data-tracks]")?.getBoundingClientRect() ?? lane;
        const atMs = Math.min(msAt(event.clientX), lanes.lengthMs);
        setSkim({ clientX: event.clientX, rowTop: lane.top, viewLeft: view.left + TRACK_HEADER_PX, viewRight: view.right, atMs });
      }}
      onPointerLeave={() => setSkim(null)}
    >
      {skim && !playing && !drag.drag && !cutting && <Skimmer skim={skim} pieces={pieces} />}
      {view.sequence.length === 0 &&
        pieces
          .slice(1)
          .map((piece) => (
            <div
              key={`cut-${piece.id}`}
              aria-hidden
              className="pointer-events-none absolute top-0 bottom-0 z-10 w-px bg-red-500"
              style={{ left: msToPx(piece.timelineStartMs, level) }}
            />
          ))}
      {pieces.map((piece, index) => {
        const range = { start: piece.timelineStartMs, end: piece.timelineEndMs };
        if (!lanes.drawn(range)) return null;
        const transitionMs = piece.transition ? (piece.transition.ms ?? DEFAULT_TRANSITION_MS) : 0;
        const length = formatTimecode(range.end - range.start, frameRate);
        const tag = framingTag(piece);
        return (
          <div
            key={piece.id}
            role="listitem"
            aria-label={`Piece ${index + 1}, ${length}`}
            data-target-kind="clip"
            data-target-id={piece.id}
            data-selected={lanes.isSelected(piece.id) || undefined}
            className={cn(
              "absolute top-1 bottom-1 overflow-hidden rounded-sm border border-sky-700 bg-sky-600/70 text-[11px] text-white",
              draggable && !cutting && "cursor-grab",
              cutting && "cursor-crosshair",
              lanes.isSelected(piece.id) && "ring-2 ring-amber-400",
            )}
            style={{ left: msToPx(range.start, level), width: itemWidthPx(range, level) }}
            onPointerDown={(event) => pressPiece(event, piece, "whole")}
            onPointerMove={(event) => cutting && setCutMs(cutAt(event.clientX, event.altKey))}
            onPointerLeave={() => setCutMs(null)}
          >
            <Filmstrip piece={piece} />
            {transitionMs > 0 && (
              <div
                title={`Arrives by: ${transitionName(piece.transition!.kind)}`}
                className={cn(
                  "absolute top-0 bottom-0 left-0 bg-gradient-to-r to-transparent",
                  piece.transition!.kind === "dip_to_black" ? "from-black/80" : "from-white/60",
                )}
                style={{ width: msToPx(transitionMs, level) }}
              >
                <div
                  role="separator"
                  aria-orientation="vertical"
                  aria-label="Transition length"
                  title="Transition length"
                  className="absolute top-0 right-0 bottom-0 w-1.5 cursor-ew-resize bg-white/70 hover:bg-amber-400"
                  onPointerDown={(event) => {
                    if (event.button !== 0 || !draggable || cutting) return;
                    event.stopPropagation();
                    event.currentTarget.setPointerCapture?.(event.pointerId);
                    hold(event, { kind: "transition", id: piece.id }, [range.start + transitionMs]);
                  }}
                />
              </div>
            )}
            <span className="pointer-events-none absolute top-0.5 left-3 flex items-center gap-1 whitespace-nowrap select-none [&_svg]:size-3">
              <SoundIcon piece={piece} />
              {length}
              {tag && <span className="rounded bg-black/40 px-1">{tag}</span>}
            </span>
            {!cutting &&
              GRIPS.map(({ grip, side, label, title }) => (
                <div
                  key={grip}
                  role="separator"
                  aria-orientation="vertical"
                  aria-label={`${label} ${index + 1}`}
                  title={title}
                  className={`absolute top-0 bottom-0 ${side} w-2 cursor-ew-resize bg-sky-900/60 hover:bg-amber-400`}
                  onPointerDown={(event) => {
                    event.stopPropagation();
                    pressPiece(event, piece, grip);
                  }}
                />
              ))}
          </div>
        );
      })}
      {cutting && cutMs !== null && (
        <div
          aria-hidden
          className="pointer-events-none absolute top-0 bottom-0 z-20 w-px bg-red-600"
          style={{ left: msToPx(cutMs, level) }}
        />
      )}
      {readout && (
        <div
          role="status"
          className="pointer-events-none absolute top-0 z-30 rounded bg-foreground px-1.5 py-0.5 font-mono text-[11px] whitespace-nowrap text-background"
          style={{ left: msToPx(readout.timelineStartMs, level) + 4 }}
        >
          {pieceReadout(readout, frameRate)}
        </div>
      )}
    </TrackRow>
  );
}
