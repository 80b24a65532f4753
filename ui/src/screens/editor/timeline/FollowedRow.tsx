// The Followed row: the stretches the framing follows, where the subjects drifted apart, and
// where the tracker asks for a correction.
import { useMemo } from "react";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import type { StartEnd } from "../model/document";
import { formatTimecode } from "../model/timecode";
import { recordingRangeOnClip, timelinePieces } from "../model/timeline";
import { reviewFlagTitle, reviewOnClip } from "../model/follow-rules";
import { itemWidthPx, msToPx } from "../model/timeline-zoom";

export const FOLLOWED_ROW_PX = 16;
const FLAG_PX = 4;

export function FollowedRow({ level }: { level: number }) {
  const { playback } = useEditor();
  const { view } = useSnapshot();
  const pieces = useMemo(() => timelinePieces(view), [view]);
  const follow = view.follow;
  if (!follow) return null;
  const frameRate = view.source.frameRate;
  const onClip = (range: StartEnd) => recordingRangeOnClip(pieces, range);
  const place = (range: StartEnd, least = 1) => ({
    left: msToPx(range.start, level),
    width: Math.max(least, itemWidthPx(range, level)),
  });
  const span = (range: StartEnd) => `${formatTimecode(range.start, frameRate)}–${formatTimecode(range.end, frameRate)}`;

  return (
    <div role="list" aria-label="Followed" className="relative border-b" style={{ height: FOLLOWED_ROW_PX }}>
      {onClip(follow.range).map((range) => (
        <div
          key={`followed-${range.start}`}
          role="listitem"
          aria-label={`Followed ${span(range)}`}
          className="absolute top-1 bottom-1 rounded-sm bg-primary/60"
          style={place(range)}
        />
      ))}
      {follow.apart.flatMap(onClip).map((range) => (
        <div
          key={`apart-${range.start}`}
          role="listitem"
          aria-label={`Too far apart to keep together ${span(range)}`}
          title="Too far apart to keep together"
          className="absolute top-1 bottom-1 bg-warning/50"
          style={place(range)}
        />
      ))}
      {reviewOnClip(follow.review, pieces).map((entry, index) => {
        const title = reviewFlagTitle(entry.clip.start, entry.reason, frameRate);
        return (
          <div key={`review-${index}`} role="listitem" className="absolute top-0 bottom-0" style={place(entry.clip, FLAG_PX)}>
            <button
              type="button"
              aria-label={title}
              title={title}
              className="size-full bg-warning hover:brightness-110"
              onClick={() => playback.seek(entry.clip.start)}
            />
          </div>
        );
      })}
    </div>
  );
}
