// The overlays a panel works on, one button each; the chosen one is pressed.
import type { ReactNode } from "react";
import { Button } from "@/components/ui/button";
import type { Overlay } from "../model/document-layers";

export interface OverlayChoicesProps {
  overlays: readonly Overlay[];
  chosenId: string | null;
  onChoose: (overlay: Overlay) => void;
  /** Shown when there are none. */
  empty: string;
  name: (overlay: Overlay) => string;
  detail: (overlay: Overlay) => ReactNode;
}

export function OverlayChoices({ overlays, chosenId, onChoose, empty, name, detail }: OverlayChoicesProps) {
  if (overlays.length === 0) return <p className="text-xs text-muted-foreground">{empty}</p>;
  return (
    <ul className="flex flex-col gap-1">
      {overlays.map((overlay) => (
        <li key={overlay.id}>
          <Button
            variant={overlay.id === chosenId ? "secondary" : "ghost"}
            size="sm"
            className="w-full justify-between"
            aria-pressed={overlay.id === chosenId}
            onClick={() => onChoose(overlay)}
          >
            <span className="truncate">{name(overlay)}</span>
            <span className="shrink-0 font-mono text-xs text-muted-foreground">{detail(overlay)}</span>
          </Button>
        </li>
      ))}
    </ul>
  );
}
