// The B-roll tool: the videos laid over the clip, and how the chosen one shares the frame with the speaker.
import { Button } from "@/components/ui/button";
import { useEditor, useSnapshot } from "../../frame/EditorContext";
import type { Overlay } from "../../model/document";
import { formatTimecode } from "../../model/timecode";
import { Section } from "../Section";
import { BrollFraming, framingName } from "./BrollFraming";
import { FootageFinder } from "./FootageFinder";

export function BrollPanel() {
  const { store } = useEditor();
  const { view, selection } = useSnapshot();
  const broll = view.overlays.filter((overlay) => overlay.kind === "video");
  const chosen = selection.kind === "overlay" ? broll.find((overlay) => overlay.id === selection.id) : undefined;

  const choose = (overlay: Overlay) => {
    store.select({ kind: "overlay", id: overlay.id });
    // Selecting closes the open pane; the b-roll's framing is shown here.
    store.setPane("broll");
  };

  return (
    <div className="flex flex-col">
      <Section title="B-roll on the clip">
        {broll.length === 0 ? (
          <p className="text-xs text-muted-foreground">No b-roll yet. A video is laid over the clip from the Media panel.</p>
        ) : (
          <ul className="flex flex-col gap-1">
            {broll.map((overlay) => (
              <li key={overlay.id}>
                <Button
                  variant={overlay.id === chosen?.id ? "secondary" : "ghost"}
                  size="sm"
                  className="w-full justify-between"
                  aria-pressed={overlay.id === chosen?.id}
                  onClick={() => choose(overlay)}
                >
                  <span className="truncate">{overlay.path?.split(/[\\/]/).pop() ?? "B-roll"}</span>
                  <span className="shrink-0 text-xs text-muted-foreground">
                    {framingName(overlay)} · {formatTimecode(overlay.range.start, view.source.frameRate)}
                  </span>
                </Button>
              </li>
            ))}
          </ul>
        )}
      </Section>
      {chosen && <BrollFraming overlay={chosen} />}
      <FootageFinder />
    </div>
  );
}
