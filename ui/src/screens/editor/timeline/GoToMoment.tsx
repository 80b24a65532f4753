// The toolbar's playhead time; pressed, it becomes a field that moves the playhead to a typed moment.
import { useState } from "react";
import { cn } from "@/lib/utils";
import { formatTimecode } from "../model/timecode";
import { useEditor } from "../kit/EditorContext";
import { goToMoment } from "../model/timeline-ranges";

interface Props {
  playheadMs: number;
  lengthMs: number;
  frameRate: number | null;
}

export function GoToMoment({ playheadMs, lengthMs, frameRate }: Props) {
  const { playback } = useEditor();
  const [draft, setDraft] = useState<string | null>(null);
  if (draft === null) {
    return (
      <button
        type="button"
        aria-label={`Go to a moment from ${formatTimecode(playheadMs, frameRate)}`}
        title="Go to a moment"
        className="rounded px-1 hover:bg-accent"
        onClick={() => setDraft(formatTimecode(playheadMs, frameRate))}
      >
        {formatTimecode(playheadMs, frameRate)}
      </button>
    );
  }
  const moment = goToMoment(draft, frameRate, lengthMs);
  return (
    <input
      autoFocus
      aria-label="Go to timecode"
      aria-invalid={moment === null}
      size={13}
      value={draft}
      className={cn("rounded border bg-transparent px-1 font-mono text-xs", moment === null && "border-destructive")}
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => setDraft(event.target.value)}
      onBlur={() => setDraft(null)}
      onKeyDown={(event) => {
        if (event.key === "Escape") {
          event.stopPropagation();
          setDraft(null);
        }
        if (event.key === "Enter" && moment !== null) {
          playback.seek(moment);
          setDraft(null);
        }
      }}
    />
  );
}
