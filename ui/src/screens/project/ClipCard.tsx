import { FolderOpenIcon, PencilIcon, ThumbsDownIcon, ThumbsUpIcon, TriangleAlertIcon } from "lucide-react";
import { type KeyboardEvent, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import type { View } from "@/components/view-toggle";
import { editClip, getProject, revealPath, setClipVerdict } from "@/lib/bridge/commands";
import { formatClock, joinParts, shortDuration } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import type { Clip, ClipVerdict, Project } from "@/lib/bridge/types";
import { cn } from "@/lib/utils";
import { clipAddress, clipLength, explanationOf, type Moment } from "./project-view";

const VERDICTS: { verdict: ClipVerdict; label: string; Icon: typeof ThumbsUpIcon }[] = [
  { verdict: "approved", label: "Would post", Icon: ThumbsUpIcon },
  { verdict: "rejected", label: "Would not", Icon: ThumbsDownIcon },
];

function Shape({ clip }: { clip: Clip }) {
  const poster = clip.cover_path ? clipAddress(clip, clip.cover_path) : undefined;
  return (
    <figure className="min-w-0 flex-1 space-y-1">
      {clip.path ? (
        <video
          src={clipAddress(clip, clip.path)}
          poster={poster}
          controls
          preload="metadata"
          className="max-h-96 w-full rounded-md bg-black"
        />
      ) : (
        <p className="flex aspect-video items-center justify-center rounded-md bg-muted p-3 text-center text-sm text-muted-foreground">
          The rendered file is no longer on disk.
        </p>
      )}
      <figcaption className="text-xs text-muted-foreground">{clip.aspect_ratio}</figcaption>
    </figure>
  );
}

/** The title as an editable line; a changed title is sent when the field is left, and taken back when refused. */
function TitleField({ rank, title, onRename }: { rank: number; title: string; onRename: (title: string) => Promise<boolean> }) {
  const [draft, setDraft] = useState(title);
  const commit = async () => {
    const next = draft.trim();
    if (next !== title && !(await onRename(next))) setDraft(title);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") event.currentTarget.blur();
    if (event.key === "Escape") setDraft(title);
  };
  return (
    <input
      value={draft}
      onChange={(event) => setDraft(event.target.value)}
      onBlur={commit}
      onKeyDown={onKeyDown}
      placeholder="Untitled clip"
      aria-label={`Title of clip ${rank}`}
      className="w-full rounded-md border border-transparent bg-transparent px-1 py-0.5 font-medium outline-none hover:border-input focus:border-input"
    />
  );
}

/** One moment of the project with its shapes, what it says and why it was chosen. */
export function ClipCard({
  projectId,
  moment,
  view,
  onChanged,
  onEditClip,
}: {
  projectId: string;
  moment: Moment;
  view: View;
  onChanged: (project: Project) => void;
  onEditClip: (rank: number) => void;
}) {
  const { rank, shapes } = moment;
  const first = shapes[0];
  const { warnings, contributions } = explanationOf(first);
  const title = first.title ?? "";

  const judge = (verdict: ClipVerdict) =>
    setClipVerdict(projectId, rank, first.verdict === verdict ? null : verdict).then(onChanged, (failure) =>
      toast.error(errorText(failure)),
    );

  const rename = async (next: string) => {
    try {
      await editClip(projectId, rank, { title: next === "" ? null : next });
      onChanged(await getProject(projectId));
      return true;
    } catch (failure) {
      toast.error(errorText(failure));
      return false;
    }
  };

  return (
    <article
      data-slot="clip-card"
      aria-label={`Clip ${rank}`}
      className={cn("flex gap-4 rounded-lg border bg-card p-3", view === "grid" ? "flex-col" : "flex-col md:flex-row")}
    >
      <div className={cn("flex gap-2", view === "list" && "md:w-1/2")}>
        {shapes.map((shape) => (
          <Shape key={`${shape.rank}-${shape.aspect_ratio}`} clip={shape} />
        ))}
      </div>
      <div className="min-w-0 flex-1 space-y-3">
        <TitleField key={title} rank={rank} title={title} onRename={rename} />
        <p className="px-1 text-xs text-muted-foreground tabular-nums">
          {joinParts([
            `${formatClock(first.start_ms ?? 0)} – ${formatClock(first.end_ms ?? 0)}`,
            shortDuration(clipLength(first)),
          ])}
        </p>
        {first.excerpt && <blockquote className="border-l-2 pl-3 text-sm">{first.excerpt}</blockquote>}
        {contributions.length > 0 && (
          <div className="text-sm">
            <p className="text-xs font-medium text-muted-foreground">Why it was chosen</p>
            <ul className="mt-1 flex flex-wrap gap-1.5">
              {contributions.map(({ signal, score }) => (
                <li key={signal} className="rounded-full bg-muted px-2 py-0.5 text-xs">
                  {signal.replaceAll("_", " ")} <span className="tabular-nums text-muted-foreground">{score.toFixed(2)}</span>
                </li>
              ))}
            </ul>
          </div>
        )}
        {warnings.length > 0 && (
          <ul className="space-y-1 text-sm">
            {warnings.map((warning) => (
              <li key={warning} className="flex gap-2 text-warning">
                <TriangleAlertIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
                <span className="text-foreground">{warning}</span>
              </li>
            ))}
          </ul>
        )}
        <div className="flex flex-wrap gap-2">
          {VERDICTS.map(({ verdict, label, Icon }) => (
            <Button
              key={verdict}
              size="sm"
              variant={first.verdict === verdict ? "default" : "outline"}
              aria-pressed={first.verdict === verdict}
              onClick={() => judge(verdict)}
            >
              <Icon /> {label}
            </Button>
          ))}
          <Button size="sm" variant="ghost" onClick={() => onEditClip(rank)}>
            <PencilIcon /> Edit this clip
          </Button>
          <Button
            size="sm"
            variant="ghost"
            disabled={!first.path}
            onClick={() => revealPath(first.path).catch((failure) => toast.error(errorText(failure)))}
          >
            <FolderOpenIcon /> Show the file
          </Button>
        </div>
      </div>
    </article>
  );
}
