// How a b-roll shares the frame with the speaker: the framings, the halves, and where the speaker goes.
import { Button } from "@/components/ui/button";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { Overlay } from "../../model/document-layers";
import {
  OVERLAY_FRAMING_LABELS,
  overlayFramingKind,
  overlayFramingLabel,
  type OverlayFramingKind,
} from "../../model/overlay-rules";
import { heldNow } from "../../session/held-now";
import { Section } from "../../kit/Section";
import { type Half, halfOf, putInHalf } from "./broll-rules";

const FRAMINGS: readonly { command: string; kind: OverlayFramingKind }[] = [
  { command: "overlay.framing.fill", kind: "fill" },
  { command: "overlay.framing.pictureInPicture", kind: "picture_in_picture" },
  { command: "overlay.framing.split", kind: "split" },
];

const HALF_LABELS: Record<Half, string> = { left: "Left half", right: "Right half" };

const SPEAKER_NOTE: Partial<Record<OverlayFramingKind, string>> = {
  picture_in_picture:
    "The speaker shows in a window over the b-roll. Drag the window on the picture to move it, or pull a corner to resize it.",
  split: "The b-roll takes the top half, and the speaker's framing moves into the bottom half while it plays.",
};
const BESIDE_NOTE =
  "The speaker keeps their framing underneath. Frame by hand in the Framing panel to move them into the other half.";

export const framingName = (overlay: Overlay) => {
  const half = halfOf(overlay);
  return half ? HALF_LABELS[half] : overlayFramingLabel(overlay);
};

export function BrollFraming({ overlay }: { overlay: Overlay }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const held = heldNow(snapshot, "broll");
  const kind = overlayFramingKind(overlay);
  const half = halfOf(overlay);
  const note = half ? BESIDE_NOTE : kind && SPEAKER_NOTE[kind];
  return (
    <Section title="How it shares the frame">
      <div className="flex flex-wrap gap-2">
        {FRAMINGS.map(({ command, kind: shown }) => (
          <CommandButton key={command} command={command} variant={kind === shown ? "secondary" : "outline"} size="sm">
            {OVERLAY_FRAMING_LABELS[shown]}
          </CommandButton>
        ))}
        {(Object.keys(HALF_LABELS) as Half[]).map((shown) => (
          <Button
            key={shown}
            variant={half === shown ? "secondary" : "outline"}
            size="sm"
            aria-pressed={half === shown}
            title={held ?? undefined}
            disabled={held !== null}
            onClick={() => store.run(putInHalf(snapshot.view.overlays, overlay.id, shown))}
          >
            {HALF_LABELS[shown]}
          </Button>
        ))}
      </div>
      {note && <p className="text-xs text-muted-foreground">{note}</p>}
    </Section>
  );
}
