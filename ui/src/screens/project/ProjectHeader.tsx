import {
  ArrowLeftIcon,
  CircleStopIcon,
  CopyIcon,
  EllipsisIcon,
  ExternalLinkIcon,
  FilmIcon,
  FolderOpenIcon,
  GlobeIcon,
  HardDriveIcon,
  LoaderCircleIcon,
  RotateCcwIcon,
  Trash2Icon,
} from "lucide-react";
import { toast } from "sonner";
import { type DisplayState } from "@/components/job/job-display";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { cancelJob, deleteProject, getProject, removeDownloadedSource, retryProject, revealPath } from "@/lib/bridge/commands";
import { joinParts, shortDuration } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import { alertDialog, confirmDialog, openUrl } from "@/lib/bridge/shell-facilities";
import type { Project } from "@/lib/bridge/types";
import { activeStatus, coverAddress, deleteQuestion, isSourceGone } from "./project-view";
import { Tip } from "./Tip";

const REMOVE_TIP =
  "Frees the disk it takes. The clips and the link are kept, but editing a clip needs the video fetched again - which restarts the run.";

/** Runs a call whose failure the user is told of in an error notification. */
const telling = (call: () => Promise<unknown>) => call().catch((failure) => toast.error(errorText(failure)));

export function ProjectHeader({
  project,
  state,
  active,
  site,
  onChanged,
  onDeleted,
  onBack,
}: {
  project: Project;
  state: DisplayState;
  active: boolean;
  site: string | null;
  onChanged: (project: Project) => void;
  onDeleted: () => void;
  onBack: () => void;
}) {
  const { id, source_url: link, source_path: sourcePath, options } = project;
  const gone = isSourceGone(project);
  const cover = coverAddress(project);
  const duration = project.job.source_duration_ms ?? 0;
  const status = active ? activeStatus(state, site) : null;
  const showable = Boolean(sourcePath) && !gone;

  const runAgain = () =>
    telling(async () => {
      await retryProject(id);
      onChanged(await getProject(id));
    });

  const removeVideo = () => removeDownloadedSource(id).then(onChanged, () => undefined);

  const remove = async () => {
    const confirmed = await confirmDialog(deleteQuestion(project), {
      title: "Delete this project",
      kind: "warning",
      okLabel: "Delete",
    }).catch(() => false);
    if (!confirmed) return;
    try {
      await deleteProject(id);
    } catch (failure) {
      await alertDialog(errorText(failure), { kind: "error" }).catch(() => undefined);
      return;
    }
    onDeleted();
  };

  const copyLink = (address: string) =>
    telling(async () => {
      await navigator.clipboard.writeText(address);
      toast.success("Link copied.");
    });

  return (
    <header data-slot="project-header" className="relative mb-6 overflow-hidden rounded-xl border bg-card">
      {cover && (
        <img
          src={cover}
          alt=""
          aria-hidden="true"
          className="absolute inset-0 size-full scale-110 object-cover opacity-15 blur-2xl"
        />
      )}
      <div className="relative flex flex-col gap-4 p-5">
        <Button variant="ghost" size="sm" className="self-start" onClick={onBack}>
          <ArrowLeftIcon /> Back to projects
        </Button>
        <div className="flex flex-wrap items-start gap-4">
          <div className="flex aspect-video w-40 shrink-0 items-center justify-center overflow-hidden rounded-lg bg-muted">
            {cover ? (
              <img src={cover} alt="" className="size-full object-cover" />
            ) : (
              <FilmIcon aria-hidden="true" className="size-6 text-muted-foreground" />
            )}
          </div>
          <div className="min-w-0 flex-1 space-y-1">
            <p className="text-xs font-medium text-muted-foreground">Source video</p>
            <h1 className="truncate text-2xl font-semibold tracking-tight md:text-3xl">{project.name}</h1>
            {site && (
              <p className="flex items-center gap-1.5 text-sm">
                <GlobeIcon aria-hidden="true" className="size-4 text-muted-foreground" /> {site}
              </p>
            )}
            <p className="text-sm text-muted-foreground">
              {joinParts([
                !project.source_site && project.source_filename,
                options?.preset,
                options && (options.captions ? options.caption_style : "no captions"),
              ])}
            </p>
            {duration > 0 && (
              <p className="text-sm">
                <span className="text-muted-foreground">Length</span> {shortDuration(duration)}
              </p>
            )}
          </div>
          {status && (
            <div role="status" className="flex max-w-xs items-start gap-2 rounded-lg bg-background/70 p-3 text-sm">
              <LoaderCircleIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0 animate-spin" />
              <div>
                <p className="font-medium">{status.title}</p>
                <p className="text-muted-foreground">{status.note}</p>
              </div>
            </div>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {active && (
            <Button variant="outline" onClick={() => telling(() => cancelJob(id))}>
              <CircleStopIcon /> Stop
            </Button>
          )}
          {!active && project.job.state !== "completed" && (
            <Button variant="outline" onClick={runAgain}>
              <RotateCcwIcon /> {gone ? "Fetch and run again" : "Run again"}
            </Button>
          )}
          {!active && link && !gone && (
            <Tip text={REMOVE_TIP}>
              <Button variant="outline" onClick={removeVideo}>
                <HardDriveIcon /> Remove the video
              </Button>
            </Tip>
          )}
          {!active && (
            <Button variant="destructive" onClick={remove}>
              <Trash2Icon /> Delete
            </Button>
          )}
          {link && (
            <Button variant="ghost" onClick={() => telling(() => openUrl(link))}>
              <ExternalLinkIcon /> Open original
            </Button>
          )}
          {(link || showable) && (
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="ghost" size="icon" aria-label="More for this project">
                  <EllipsisIcon />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                {link && (
                  <DropdownMenuItem onSelect={() => copyLink(link)}>
                    <CopyIcon /> Copy the link to the original
                  </DropdownMenuItem>
                )}
                {showable && (
                  <DropdownMenuItem onSelect={() => telling(() => revealPath(sourcePath as string))}>
                    <FolderOpenIcon /> Show the video on this computer
                  </DropdownMenuItem>
                )}
              </DropdownMenuContent>
            </DropdownMenu>
          )}
        </div>
      </div>
    </header>
  );
}
