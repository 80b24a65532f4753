// What the framing follows, drawn over the recording on the stage: each subject's tracked box
// and the tracking marker; and the dialog that chooses what to follow.
import { useSnapshot } from "../../kit/EditorContext";
import { markerPositionsAt } from "../../model/timeline";
import { panelSubjectName, trackedBoxAt } from "../../model/follow-rules";
import { SubjectDialog } from "../../kit/follow/SubjectDialog";
import { useTrackings } from "../../kit/use-trackings";

const MARKER_SIDE = 0.08;
const MARKER_BORDER = 0.1;

/** Where the recording's picture lies on the stage, in px. */
export interface StagePicture {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function StageFollow({ at }: { at: { picture: StagePicture; sourceMs: number } | null }) {
  const { view, subjectFollow } = useSnapshot();
  const targets = view.follow?.targets ?? [];
  const trackings = useTrackings(targets.map((target) => target.track));
  const paths = view.frame.marker?.paths ?? [];
  const place = (x: number, y: number) =>
    at && { left: at.picture.left + x * at.picture.width, top: at.picture.top + y * at.picture.height };

  const boxes =
    at && subjectFollow.indicator
      ? targets.flatMap((target, index) => {
          const tracking = trackings[target.track];
          const box = tracking && trackedBoxAt(tracking, at.sourceMs);
          return box ? [{ id: target.id, name: panelSubjectName(targets, index), ...box }] : [];
        })
      : [];
  const markers = at ? markerPositionsAt(paths, at.sourceMs - view.source.spanStartMs) : [];
  const markerSide = at ? MARKER_SIDE * Math.min(at.picture.width, at.picture.height) : 0;

  return (
    <>
      {boxes.map(({ id, name, area, sure }) => (
        <div
          key={id}
          data-slot="followed-box"
          data-sure={sure}
          title={name}
          className={`pointer-events-none absolute ${sure ? "border-2 border-white" : "border-2 border-dashed border-warning"}`}
          style={{ ...place(area.x, area.y), width: area.width * at!.picture.width, height: area.height * at!.picture.height }}
        />
      ))}
      {markers.map((point, index) => (
        <div
          key={index}
          data-slot="tracking-marker"
          className="pointer-events-none absolute -translate-1/2 rounded-full border-white"
          style={{ ...place(point.x, point.y), width: markerSide, height: markerSide, borderWidth: markerSide * MARKER_BORDER }}
        />
      ))}
      <SubjectDialog />
    </>
  );
}
