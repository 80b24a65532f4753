import { useMemo, useState } from "react";
import { useFocusOnResult } from "@/components/focus";
import { displayState, isFinal } from "@/lib/job-display";
import { Page } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import type { View } from "@/components/view-toggle";
import { useJobLive } from "@/jobs/JobsProvider";
import type { Project } from "@/lib/bridge/types";
import { useNavigate } from "@/navigation/navigation";
import { ProgressPanel } from "./ProgressPanel";
import { ProjectClips } from "./ProjectClips";
import { ProjectHeader } from "./ProjectHeader";
import { fallbackNotice, groupMoments, rangesOf, siteName } from "./project-view";
import { RecoveryCard } from "./RecoveryCard";
import { RunOutcome } from "./RunOutcome";

export interface ProjectPageProps {
  project: Project;
  /** A change of the project answered with the project as it is now. */
  onChanged: (project: Project) => void;
}

const firstClip = () => document.querySelector<HTMLElement>("[data-slot=clip-card]");

export function ProjectPage({ project, onChanged }: ProjectPageProps) {
  const navigate = useNavigate();
  const { fetching } = useJobLive(project.id);
  const [view, setView] = useState<View>("grid");
  const state = displayState(project.job.state, fetching);
  const active = !isFinal(state);
  useFocusOnResult(active, firstClip);
  const site = siteName(project.source_site);
  const { named, joined } = rangesOf(project.options);
  const moments = useMemo(
    () => groupMoments(project.clips, project.options?.aspect_ratios ?? []),
    [project.clips, project.options?.aspect_ratios],
  );

  return (
    <Page>
      <ProjectHeader project={project} state={state} active={active} site={site} onChanged={onChanged} />
      {!active && project.source_removed_at_ms != null && (
        <Alert role="note" tone="muted" className="mb-6">
          You removed the downloaded video. The clips below are kept, and so is the link it came from. Editing a clip needs it
          back, though: a clip is re-rendered from the original, and fetching it again runs the project from the start rather than
          resuming.
        </Alert>
      )}
      {project.job.model_fallbacks.map((fallback) => (
        <Alert key={fallback.role} role="note" tone="muted" className="mb-6" data-slot="model-fallback">
          {fallbackNotice(fallback)}
        </Alert>
      ))}
      {active ? (
        <ProgressPanel project={project} state={state} site={site} view={view} onView={setView} />
      ) : (
        <RunOutcome project={project} />
      )}
      {moments.length > 0 && (
        <ProjectClips
          project={project}
          moments={moments}
          named={named}
          joined={joined}
          view={view}
          onView={setView}
          onChanged={onChanged}
          onEditClip={(rank) => navigate({ name: "editor", id: project.id, rank })}
        />
      )}
      {!active && <RecoveryCard project={project} onChanged={onChanged} />}
    </Page>
  );
}
