import { useMemo, useState } from "react";
import type { Live } from "@/app/root-state";
import { displayState, isFinal, jobProgress } from "@/components/job/job-display";
import { Page } from "@/components/page";
import type { View } from "@/components/view-toggle";
import type { JobPreview, Project } from "@/lib/bridge/types";
import { ProgressPanel } from "./ProgressPanel";
import { ProjectClips } from "./ProjectClips";
import { ProjectHeader } from "./ProjectHeader";
import { groupMoments, rangesOf, siteName } from "./project-view";
import { RecoveryCard } from "./RecoveryCard";
import { RunOutcome } from "./RunOutcome";

export interface ProjectPageProps {
  project: Project;
  /** The project's source is being downloaded (it has a download entry). */
  fetching: boolean;
  downloadFraction: number | null;
  live: Live | undefined;
  preview: JobPreview | undefined;
  /** The user asked to be told when the job ends. */
  alerting: boolean;
  onAlert: (on: boolean) => void;
  onChanged: (project: Project) => void;
  onDeleted: () => void;
  onEditClip: (rank: number) => void;
  onBack: () => void;
}

export function ProjectPage({
  project,
  fetching,
  downloadFraction,
  live,
  preview,
  alerting,
  onAlert,
  onChanged,
  onDeleted,
  onEditClip,
  onBack,
}: ProjectPageProps) {
  const [view, setView] = useState<View>("grid");
  const state = displayState(project.job.state, fetching);
  const active = !isFinal(state);
  const site = siteName(project.source_site);
  const { named, joined } = rangesOf(project.options);
  const moments = useMemo(
    () => groupMoments(project.clips, project.options?.aspect_ratios ?? []),
    [project.clips, project.options?.aspect_ratios],
  );

  return (
    <Page>
      <ProjectHeader
        project={project}
        state={state}
        active={active}
        site={site}
        onChanged={onChanged}
        onDeleted={onDeleted}
        onBack={onBack}
      />
      {!active && project.source_removed_at_ms != null && (
        <p role="note" className="mb-6 rounded-lg border bg-muted p-4 text-sm">
          You removed the downloaded video. The clips below are kept, and so is the link it came from. Editing a clip needs it
          back, though: a clip is re-rendered from the original, and fetching it again runs the project from the start rather than
          resuming.
        </p>
      )}
      {active ? (
        <ProgressPanel
          project={project}
          state={state}
          site={site}
          progress={jobProgress(project.job, downloadFraction, live?.progress)}
          live={live}
          preview={preview}
          view={view}
          alerting={alerting}
          onAlert={onAlert}
        />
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
          onEditClip={onEditClip}
        />
      )}
      {!active && <RecoveryCard project={project} onChanged={onChanged} />}
    </Page>
  );
}
