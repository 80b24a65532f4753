import { ArrowLeftIcon, ClockIcon, FilmIcon, LoaderCircleIcon, SquarePlayIcon } from "lucide-react";
import { type DisplayState } from "@/lib/job-display";
import { Button } from "@/components/ui/button";
import type { Project } from "@/lib/bridge/types";
import { captionStyleLabel } from "@/lib/caption-styles";
import { formatClock, joinParts } from "@/lib/format";
import { presetLabel } from "@/lib/run-options";
import { useNavigate } from "@/navigation/navigation";
import { ProjectActions } from "./ProjectActions";
import { activeStatus, coverAddress, siteTint } from "./project-view";

/** The project's source with its cover, what the job is doing, and what can be done with the project. */
export function ProjectHeader({
  project,
  state,
  active,
  site,
  onChanged,
}: {
  project: Project;
  state: DisplayState;
  active: boolean;
  site: string | null;
  onChanged: (project: Project) => void;
}) {
  const navigate = useNavigate();
  const cover = coverAddress(project);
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
        <Button variant="ghost" size="sm" className="self-start" onClick={() => navigate({ name: "projects" })}>
          <ArrowLeftIcon /> Back to projects
        </Button>
        <div className="flex flex-wrap items-start gap-4">
          <SourceSummary project={project} cover={cover} site={site} />
          {active && <ActiveStatus state={state} site={site} />}
        </div>
        <ProjectActions project={project} active={active} onChanged={onChanged} />
      </div>
    </header>
  );
}

function SourceSummary({ project, cover, site }: { project: Project; cover: string | null; site: string | null }) {
  const { options } = project;
  const duration = project.job.source_duration_ms ?? 0;
  const tint = siteTint(project.source_site);
  return (
    <>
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
        <p data-slot="source-line" className="flex flex-wrap items-center gap-1.5 text-sm text-muted-foreground">
          <SquarePlayIcon aria-hidden="true" className="size-4" style={{ color: tint ?? undefined }} />
          {joinParts([
            site,
            joinParts([
              !project.source_site && project.source_filename,
              options && presetLabel(options.preset),
              options && (options.captions ? captionStyleLabel(options.caption_style) : "no captions"),
            ]),
          ])}
          {duration > 0 && (
            <>
              <span aria-hidden="true">·</span>
              <ClockIcon aria-hidden="true" className="size-4" />
              <span className="sr-only">Length</span>
              <span className="text-foreground">{formatClock(duration)}</span>
            </>
          )}
        </p>
      </div>
    </>
  );
}

function ActiveStatus({ state, site }: { state: DisplayState; site: string | null }) {
  const status = activeStatus(state, site);
  return (
    <div role="status" className="flex max-w-xs items-start gap-2 rounded-lg bg-background/70 p-3 text-sm">
      <LoaderCircleIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0 animate-spin" />
      <div>
        <p className="font-medium">{status.title}</p>
        <p className="text-muted-foreground">{status.note}</p>
      </div>
    </div>
  );
}
