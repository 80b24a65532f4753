// The "Selection" lane: the In to Out band with a handle at each end, dragged or moved by keys.
import { type KeyboardEvent, type PointerEvent as ReactPointerEvent, useRef } from "react";
import { formatTimecode } from "../../model/timecode";
import { clipDuration } from "../../model/editor-view";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { type LaneHandle, laneKeyTarget, moveLaneHandle } from "../../model/timeline-ranges";
import { msToPx, pxToMs } from "../../model/timeline-zoom";
import { selectionHeld } from "./selection-held";

export const SELECTION_ROW_PX = 16;

export function SelectionRow({ level }: { level: number }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { exportRange: range, view } = snapshot;
  const clipMs = clipDuration(view);
  const frameRate = view.source.frameRate;
  const inert = selectionHeld(snapshot) || clipMs <= 0;
  const lane = useRef<HTMLDivElement>(null);
  // The pointer's distance from the handle's own place at the press, kept while dragging.
  const grab = useRef<{ handle: LaneHandle; offsetPx: number } | null>(null);

  const moveTo = (handle: LaneHandle, ms: number) =>
    store.selectExportRange(moveLaneHandle(handle, ms, range, clipMs, frameRate));

  const pointerMs = (clientX: number, offsetPx: number) =>
    pxToMs(clientX - (lane.current?.getBoundingClientRect().left ?? 0) - offsetPx, level);

  const press = (event: ReactPointerEvent<HTMLElement>, handle: LaneHandle) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const at = msToPx(range[handle], level);
    grab.current = { handle, offsetPx: event.clientX - (lane.current?.getBoundingClientRect().left ?? 0) - at };
  };

  const drag = (event: ReactPointerEvent<HTMLElement>) => {
    const held = grab.current;
    if (held) moveTo(held.handle, pointerMs(event.clientX, held.offsetPx));
  };

  const key = (event: KeyboardEvent<HTMLElement>, handle: LaneHandle) => {
    const target = laneKeyTarget(event.key, event.shiftKey, range[handle], clipMs, frameRate);
    if (target === null) return;
    event.preventDefault();
    // The lane's keys are its own, not the playhead's.
    event.stopPropagation();
    moveTo(handle, target);
  };

  const handles: { handle: LaneHandle; min: number; max: number }[] = [
    { handle: "start", min: 0, max: range.end - 1 },
    { handle: "end", min: range.start + 1, max: clipMs },
  ];
  return (
    <div
      ref={lane}
      aria-label="Selection"
      title="Selection"
      data-target-kind="selection"
      inert={inert}
      className="relative border-b bg-muted/10"
      style={{ height: SELECTION_ROW_PX }}
    >
      <div
        aria-hidden
        className="absolute top-0.5 bottom-0.5 rounded-sm bg-primary/25"
        style={{ left: msToPx(range.start, level), width: msToPx(range.end - range.start, level) }}
      />
      {handles.map(({ handle, min, max }) => (
        <div
          key={handle}
          role="slider"
          tabIndex={inert ? -1 : 0}
          aria-label={`Clip selection ${handle}`}
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={range[handle]}
          aria-valuetext={formatTimecode(range[handle], null)}
          aria-disabled={inert}
          className="absolute top-0 bottom-0 w-2 -translate-x-1/2 cursor-ew-resize rounded-sm bg-primary outline-none focus-visible:ring-2 focus-visible:ring-ring"
          style={{ left: msToPx(range[handle], level) }}
          onPointerDown={(event) => press(event, handle)}
          onPointerMove={drag}
          onPointerUp={() => {
            grab.current = null;
          }}
          onPointerCancel={() => {
            grab.current = null;
          }}
          onKeyDown={(event) => key(event, handle)}
        />
      ))}
    </div>
  );
}
