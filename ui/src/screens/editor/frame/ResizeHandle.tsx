import { type PointerEvent, useRef } from "react";
import { cn } from "@/lib/utils";
import { type Panel, PANEL_SIZES } from "../session/preferences";
import { heldSize, PANEL_LABELS, sizeAfterKey } from "./panel-size";

/** A separator that resizes one panel by dragging or by keys; a double click puts the default back. */
export function ResizeHandle({ panel, size, onResize }: { panel: Panel; size: number; onResize: (size: number) => void }) {
  const drag = useRef<{ from: number; size: number } | null>(null);
  const across = panel === "tracks";
  // Dragging toward where the panel extends makes it bigger.
  const sign = panel === "transcript" ? 1 : -1;
  const at = (event: PointerEvent) => (across ? event.clientY : event.clientX);
  const { least, most, initial } = PANEL_SIZES[panel];
  return (
    <div
      role="separator"
      tabIndex={0}
      aria-label={PANEL_LABELS[panel]}
      aria-orientation={across ? "horizontal" : "vertical"}
      aria-valuemin={least}
      aria-valuemax={most}
      aria-valuenow={size}
      className={cn(
        "shrink-0 bg-border hover:bg-primary/40 focus-visible:bg-primary",
        across ? "h-1 w-full cursor-row-resize" : "w-1 cursor-col-resize",
      )}
      onKeyDown={(event) => {
        const next = sizeAfterKey(panel, size, event.key, event.shiftKey);
        if (next === null) return;
        event.preventDefault();
        onResize(next);
      }}
      onDoubleClick={() => onResize(initial)}
      onPointerDown={(event) => {
        event.currentTarget.setPointerCapture(event.pointerId);
        drag.current = { from: at(event), size };
      }}
      onPointerMove={(event) => {
        if (drag.current) onResize(heldSize(panel, drag.current.size + sign * (at(event) - drag.current.from)));
      }}
      onPointerUp={() => (drag.current = null)}
      onPointerCancel={() => (drag.current = null)}
    />
  );
}
