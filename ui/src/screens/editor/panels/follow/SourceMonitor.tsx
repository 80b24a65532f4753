// A small picture of the whole recording at the playhead, with where the tracker had each subject
// and the part of the recording the clip shows.
import { useEffect, useMemo, useRef } from "react";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import { stageWindowAt } from "../../model/stage-window";
import { useTrackings } from "../../kit/use-trackings";
import type { Area } from "../../model/document";
import type { FollowSection } from "../../model/document-frame";
import { fileTimeOf, pieceAt, timelinePieces } from "../../model/timeline";
import { panelSubjectName, trackedBoxAt } from "../../model/follow-rules";
import { usePlayback } from "../../kit/use-playback";

/** Seeks a paused picture exactly, a playing one only when it drifts this far. */
const DRIFT_MS = 250;

const percentOf = (area: Area) => ({
  left: `${area.x * 100}%`,
  top: `${area.y * 100}%`,
  width: `${area.width * 100}%`,
  height: `${area.height * 100}%`,
});

export function SourceMonitor({ follow }: { follow: FollowSection }) {
  const { platform } = useEditor();
  const { view } = useSnapshot();
  const { playhead, playing } = usePlayback();
  const video = useRef<HTMLVideoElement>(null);
  const pieces = useMemo(() => timelinePieces(view), [view]);
  const trackings = useTrackings(follow.targets.map((target) => target.track));
  const piece = pieceAt(pieces, playhead);
  const sourceMs = piece && piece.media === null ? fileTimeOf(piece, playhead) : null;

  useEffect(() => {
    const element = video.current;
    if (!element || sourceMs === null) return;
    const wanted = sourceMs / 1000;
    if (Math.abs(element.currentTime - wanted) * 1000 > (playing ? DRIFT_MS : 1)) element.currentTime = wanted;
  }, [sourceMs, playing]);

  const { width, height } = view.source;
  const several = follow.targets.length > 1;
  return (
    <figure className="flex flex-col gap-1">
      <div
        className="relative w-full overflow-hidden rounded bg-black text-xs text-white"
        style={{ aspectRatio: width > 0 && height > 0 ? `${width} / ${height}` : "16 / 9" }}
      >
        {sourceMs === null ? (
          <p className="absolute inset-0 flex items-center justify-center">Not the recording here.</p>
        ) : (
          <>
            <video
              ref={video}
              src={platform.sourceUrl()}
              muted
              preload="auto"
              playsInline
              className="absolute inset-0 size-full"
            />
            <div
              aria-hidden
              className="absolute border border-white/70"
              style={percentOf(stageWindowAt(view.frame, view.source, sourceMs))}
            />
            {follow.targets.map((target, index) => {
              const tracking = trackings[target.track];
              const box = tracking && trackedBoxAt(tracking, sourceMs);
              if (!box) return null;
              return (
                <div
                  key={target.id}
                  data-sure={box.sure}
                  className={`absolute ${box.sure ? "border-2 border-primary" : "border-2 border-dashed border-warning"}`}
                  style={percentOf(box.area)}
                >
                  {several && (
                    <span className="absolute -top-4 left-0 whitespace-nowrap">{panelSubjectName(follow.targets, index)}</span>
                  )}
                </div>
              );
            })}
          </>
        )}
      </div>
      <figcaption className="text-xs text-muted-foreground">
        The whole recording: the box is where the tracker had it, dashed where it was unsure; the outline is what the clip shows.
      </figcaption>
    </figure>
  );
}
