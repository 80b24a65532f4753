import { useJobsActions, useRevision } from "@/jobs/JobsProvider";
import { getProject } from "@/lib/bridge/commands";
import type { Project } from "@/lib/bridge/types";
import { useAnswer } from "@/lib/use-answer";
import type { ScreenOf } from "@/navigation/screens";
import { ProjectPage } from "./ProjectPage";

/** One project, asked for again whenever the projects may have changed. */
export function ProjectScreen({ screen }: { screen: ScreenOf<"project"> }) {
  // A project of another id starts afresh: nothing of the one before is shown under its id.
  return <OpenProject key={screen.id} id={screen.id} />;
}

function OpenProject({ id }: { id: string }) {
  const revision = useRevision();
  const { revise } = useJobsActions();
  const { answer: project, failure, replace } = useAnswer(() => getProject(id), [id, revision]);

  if (failure !== null) return <p className="p-8 text-sm text-muted-foreground">That project is no longer here.</p>;
  if (project === null) return <p className="p-8 text-sm text-muted-foreground">Opening…</p>;
  const changed = (next: Project) => {
    replace(next);
    revise();
  };
  return <ProjectPage project={project} onChanged={changed} />;
}
