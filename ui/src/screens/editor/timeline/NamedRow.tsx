import type { ReactNode } from "react";
import { TRACK_HEADER_PX } from "../model/timeline-view";

/** A row above the tracks: its name fixed while its lane scrolls. */
export function NamedRow({ name, heightPx, children }: { name: string; heightPx: number; children: ReactNode }) {
  return (
    <div className="flex" style={{ height: heightPx }}>
      <div
        className="sticky left-0 z-20 flex shrink-0 items-center border-r border-b bg-muted px-2 text-xs font-medium"
        style={{ width: TRACK_HEADER_PX }}
      >
        {name}
      </div>
      <div className="relative flex-1">{children}</div>
    </div>
  );
}
