// A caption phrase picked on the timeline: when it starts, typed in, moved within the caption timing limits.
import { useState } from "react";
import { useEditor, useSnapshot } from "../EditorContext";
import { type Blocker, MAX_SHIFT_MS, moveAsEdit, moveCaptionTo } from "../../model/caption-moves";
import { formatTimecode } from "../../model/timecode";
import { clipDuration } from "../../model/editor-view";
import { heldNow } from "../../session/held-now";
import { Section } from "../Section";
import { TimeField } from "../TimeField";

/** Why a caption cannot start at the time asked, in the words the editor uses. */
export function captionRefusal(side: "earlier" | "later", blocker: Blocker, frameRate: number | null): string {
  if (blocker.kind === "shift") return `A caption moves at most ${MAX_SHIFT_MS / 1000} seconds from when it was said.`;
  const time = formatTimecode(blocker.atMs, frameRate);
  if (blocker.kind === "caption") {
    return side === "earlier" ? `The caption before ends at ${time}.` : `The caption after starts at ${time}.`;
  }
  return side === "earlier" ? `The clip starts at ${time}.` : `The clip ends at ${time}.`;
}

export function CaptionStart({ index }: { index: number }) {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const [refusal, setRefusal] = useState<string | null>(null);
  const { phrases } = view.captions;
  const phrase = phrases[index];
  if (!phrase) return null;

  const frameRate = view.source.frameRate;
  const held = heldNow(snapshot, "captions");
  const moveTo = (startMs: number | null) => {
    if (startMs === null) return;
    const moved = moveCaptionTo(phrases, index, startMs, { frameRate, durationMs: clipDuration(view) });
    setRefusal(moved.kind === "refused" ? captionRefusal(moved.side, moved.blocker, frameRate) : null);
    if (moved.kind === "moved") store.run(moveAsEdit(moved.move, "moving a caption"));
  };

  return (
    <Section title={`Caption ${index + 1}`}>
      <p className="text-xs text-muted-foreground">
        {phrase.words
          .filter((word) => !word.hidden)
          .map((word) => word.text)
          .join(" ")}
      </p>
      <TimeField
        label="Starts at"
        valueMs={phrase.words[0]?.range.start ?? phrase.range.start}
        frameRate={frameRate}
        disabled={held !== null || phrase.words.length === 0}
        onLeave={moveTo}
      />
      {refusal && (
        <p role="status" className="text-xs text-destructive">
          {refusal}
        </p>
      )}
      {held && <p className="text-xs text-muted-foreground">{held}</p>}
    </Section>
  );
}
