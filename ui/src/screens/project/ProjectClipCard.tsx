import { FolderOpenIcon, PencilIcon } from "lucide-react";
import { toast } from "sonner";
import type { View } from "@/components/view-toggle";
import { editClip, getProject, setClipVerdict } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { Clip, ClipVerdict, Project } from "@/lib/bridge/types";
import { type ClipShapeView, shapeView } from "./clip-card";
import { ClipCard } from "./ClipCard";
import { clipAddress, type Moment } from "./project-view";
import { showInFolder } from "./show-file";

/** The project page's card of one moment: its clips as shapes, and every change answered with the project. */
export function ProjectClipCard({
  projectId,
  moment,
  named,
  joined,
  view,
  onChanged,
  onEditClip,
}: {
  projectId: string;
  moment: Moment;
  named: boolean;
  joined: number | null;
  view: View;
  onChanged: (project: Project) => void;
  onEditClip: (rank: number) => void;
}) {
  const { rank, shapes: clips } = moment;
  const first = clips[0];
  const clipOf = (shape: ClipShapeView) =>
    clips.find((clip) => clip.rank === shape.rank && clip.aspect_ratio === shape.aspect_ratio) as Clip;
  const fileOf = (path: string | null | undefined, shape: ClipShapeView) => (path ? clipAddress(clipOf(shape), path) : null);

  // The verdict belongs to the rank, so the first clip's decides whether a press takes it back.
  const judge = (verdict: ClipVerdict) =>
    setClipVerdict(projectId, rank, first.verdict === verdict ? null : verdict).then(onChanged, () => undefined);

  const rename = async (title: string | null) => {
    try {
      await editClip(projectId, rank, { title });
      onChanged(await getProject(projectId));
    } catch (failure) {
      toast.error(errorText(failure));
    }
  };

  return (
    <ClipCard
      shapes={clips.map(shapeView)}
      named={named}
      joined={joined}
      layout={view}
      videoUrlFor={(shape) => fileOf(clipOf(shape).path, shape)}
      coverUrlFor={(shape) => fileOf(clipOf(shape).cover_path, shape)}
      onVerdict={(_shape, verdict) => void judge(verdict)}
      onRename={(_shape, title) => rename(title)}
      actions={() => [
        { id: "edit", label: "Edit this clip", icon: <PencilIcon />, onSelect: () => onEditClip(rank) },
        {
          id: "show",
          label: "Show the file",
          icon: <FolderOpenIcon />,
          disabled: !first.path,
          hint: "The rendered file is no longer on disk.",
          onSelect: () => void showInFolder(first.path),
        },
      ]}
    />
  );
}
