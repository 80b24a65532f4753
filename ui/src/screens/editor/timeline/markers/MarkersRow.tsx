// The markers row: each marker at its time, pressed to select it and move the playhead there,
// dragged to move it, opened in the "Marker" dialog by a double click, Enter or F2.
import { type KeyboardEvent, type PointerEvent as ReactPointerEvent, useEffect, useRef, useState } from "react";
import { cn } from "@/lib/utils";
import type { Marker } from "../../model/document";
import { timelinePieces } from "../../model/timeline";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { isMenuPress } from "../../kit/ContextMenu";
import { useCommands } from "../../kit/commands-context";
import { type MarkerCategory, markerLabel } from "../../model/timeline-ranges";
import { snapDrag, snapsNow, snapTargets } from "../../model/timeline-drag";
import { itemWidthPx, msToPx, pxPerSecond, pxToMs } from "../../model/timeline-zoom";
import { draggedMarkerAt, markerOnClip, replaceMarker } from "../../model/marker-model";
import { MarkerDialog } from "./MarkerDialog";

export const MARKERS_ROW_PX = 24;

const CATEGORY_COLOURS: Record<MarkerCategory, string> = {
  general: "bg-slate-400",
  review: "bg-violet-500",
  hook: "bg-rose-500",
  broll: "bg-sky-500",
  caption: "bg-amber-400",
  audio: "bg-emerald-500",
  fix: "bg-orange-500",
  highlight: "bg-yellow-300",
};

const colourOf = (category: string) => CATEGORY_COLOURS[category as MarkerCategory] ?? CATEGORY_COLOURS.general;

const tipOf = (marker: Marker) => (marker.description ? `${markerLabel(marker)}: ${marker.description}` : markerLabel(marker));

interface Pressed {
  id: string;
  x: number;
  marker: Marker;
}

export function MarkersRow({ level, lengthMs }: { level: number; lengthMs: number }) {
  const { store, playback, timeline } = useEditor();
  const { apple } = useCommands();
  const snapshot = useSnapshot();
  const { view, selection } = snapshot;
  const frameRate = view.source.frameRate;
  const [editing, setEditing] = useState<string | null>(null);
  const [moved, setMoved] = useState<{ id: string; atMs: number } | null>(null);
  const pressed = useRef<Pressed | null>(null);

  useEffect(() => timeline.attach({ editMarker: setEditing }), [timeline]);

  useEffect(() => {
    if (!moved) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape") return;
      pressed.current = null;
      setMoved(null);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [moved]);

  const selected = (id: string) =>
    (selection.kind === "overlay" && selection.id === id) || (selection.kind === "items" && selection.ids.includes(id));

  const press = (event: ReactPointerEvent<HTMLElement>, marker: Marker) => {
    if (event.button !== 0 || isMenuPress(event, apple)) return;
    event.stopPropagation();
    if (event.shiftKey || event.ctrlKey || event.metaKey) {
      store.toggleSelected(marker.id);
      return;
    }
    store.select({ kind: "overlay", id: marker.id });
    playback.seek(marker.atMs);
    event.currentTarget.setPointerCapture?.(event.pointerId);
    pressed.current = { id: marker.id, x: event.clientX, marker };
  };

  const drag = (event: ReactPointerEvent<HTMLElement>) => {
    const from = pressed.current;
    if (!from) return;
    const { marker } = from;
    let byMs = ((event.clientX - from.x) / pxPerSecond(level)) * 1000;
    if (snapsNow(snapshot.snapping, event.altKey)) {
      const targets = snapTargets(
        view,
        timelinePieces(view),
        { playheadMs: playback.state.playhead, exportRange: snapshot.exportRange, clipLengthMs: lengthMs },
        { kind: "marker", atMs: marker.atMs },
      );
      const edges = marker.durationMs > 0 ? [marker.atMs, marker.atMs + marker.durationMs] : [marker.atMs];
      byMs = snapDrag(edges, byMs, targets, level).byMs;
    }
    setMoved({ id: from.id, atMs: draggedMarkerAt(marker, byMs, frameRate, lengthMs) });
  };

  const release = () => {
    const from = pressed.current;
    const done = moved;
    pressed.current = null;
    setMoved(null);
    if (!from || !done || done.atMs === from.marker.atMs) return;
    const next = replaceMarker(view.markers, from.id, { ...from.marker, atMs: done.atMs });
    store.run({ kind: "markers", markers: next.markers, describing: "moving a marker" });
    store.select({ kind: "overlay", id: next.id });
  };

  const openOnKey = (event: KeyboardEvent<HTMLElement>, id: string) => {
    if (event.key !== "Enter" && event.key !== "F2") return;
    event.preventDefault();
    event.stopPropagation();
    setEditing(id);
  };

  const timeUnder = (event: { clientX: number; currentTarget: HTMLElement }) =>
    Math.min(lengthMs, pxToMs(event.clientX - event.currentTarget.getBoundingClientRect().left, level));

  const found = view.markers.find((marker) => marker.id === editing);
  const open = found && markerOnClip(found, lengthMs);
  return (
    <>
      <div
        role="list"
        aria-label="Markers"
        data-target-kind="markers"
        className="relative border-b bg-muted/10"
        style={{ height: MARKERS_ROW_PX }}
        onPointerDown={(event) => {
          if (event.button === 0 && !isMenuPress(event, apple)) playback.seek(timeUnder(event));
        }}
        // The menu offers the time under the pointer.
        onContextMenu={(event) => event.currentTarget.setAttribute("data-target-at-ms", String(Math.round(timeUnder(event))))}
      >
        {view.markers.map((stored) => {
          const marker = markerOnClip(stored, lengthMs);
          const atMs = moved?.id === marker.id ? moved.atMs : marker.atMs;
          const label = markerLabel(marker);
          return (
            <div role="listitem" key={marker.id} className="absolute top-0 bottom-0" style={{ left: msToPx(atMs, level) }}>
              <button
                type="button"
                aria-label={label}
                aria-pressed={selected(marker.id)}
                title={tipOf(marker)}
                data-target-kind="marker"
                data-target-id={marker.id}
                className={cn(
                  "flex h-full cursor-grab items-center gap-1 rounded-sm pr-1 text-[10px] leading-none whitespace-nowrap outline-none focus-visible:ring-2 focus-visible:ring-ring",
                  selected(marker.id) && "bg-accent ring-1 ring-foreground/40",
                )}
                onPointerDown={(event) => press(event, marker)}
                onPointerMove={drag}
                onPointerUp={release}
                onPointerCancel={() => {
                  pressed.current = null;
                  setMoved(null);
                }}
                onDoubleClick={() => setEditing(marker.id)}
                onKeyDown={(event) => openOnKey(event, marker.id)}
              >
                <span className={cn("h-full w-1 shrink-0 rounded-sm", colourOf(marker.category))} />
                {marker.durationMs > 0 && (
                  <span
                    aria-hidden
                    className={cn("absolute bottom-0 left-0 h-1 opacity-60", colourOf(marker.category))}
                    style={{ width: itemWidthPx({ start: 0, end: marker.durationMs }, level) }}
                  />
                )}
                <span className="max-w-40 truncate">{marker.name}</span>
              </button>
            </div>
          );
        })}
      </div>
      {/* Outside the row, whose presses move the playhead. */}
      {open && (
        <MarkerDialog
          key={open.id}
          marker={open}
          clipLengthMs={lengthMs}
          frameRate={frameRate}
          onClose={() => setEditing(null)}
        />
      )}
    </>
  );
}
