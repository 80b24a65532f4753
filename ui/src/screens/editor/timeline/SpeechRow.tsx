import type { SequenceEntry } from "../model/document-frame";
import { selectionOf } from "../model/selection";
import { useEditor } from "../kit/EditorContext";
import { TrackRow, useLanes } from "./TrackRow";
import { Waveform } from "./Waveform";
import { pieceLevels, rowHeightPx, waveformBars } from "../model/timeline-view";
import { msToPx } from "../model/timeline-zoom";

/** The Audio row: one item spanning the clip, the speech waveform of every piece. */
export function SpeechRow({ pieces }: { pieces: readonly SequenceEntry[] }) {
  const { store } = useEditor();
  const { snapshot, level, lengthMs, shownMs } = useLanes();
  const { view } = snapshot;
  const folded = snapshot.collapsed.includes("audio");
  const muted = view.audio.mix.speech.muted;
  const bars = pieces.flatMap((piece) => {
    const levels = piece.audio.kind === "linked" ? pieceLevels(view, piece, level) : null;
    return levels ? waveformBars(levels.heights, levels.windowMs, levels.stretch, shownMs) : [];
  });
  return (
    <TrackRow track="audio">
      <div
        role="listitem"
        aria-label="Speech"
        className="absolute top-0.5 bottom-0.5 left-0 rounded-sm border border-teal-800/60 bg-teal-700/25"
        style={{ width: msToPx(lengthMs, level) }}
        // The speech has no id of its own: pressing it selects the video.
        onPointerDown={(event) => event.button === 0 && store.select(selectionOf(pieces.map((piece) => piece.id)))}
      >
        <Waveform
          bars={bars}
          level={level}
          originMs={0}
          heightPx={rowHeightPx("audio", folded) - 4}
          reach={0.48}
          className={muted ? "fill-muted-foreground/50" : "fill-teal-400"}
        />
      </div>
    </TrackRow>
  );
}
