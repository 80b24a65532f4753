import { Page, PageHeader } from "@/components/page";
import type { Project } from "@/lib/types";
import { NotBuilt } from "../NotBuilt";
import { RecoveryCard } from "./RecoveryCard";

const SETTLED = new Set(["completed", "failed", "cancelled"]);

/** Until the project page is built: its name and its recovery card. */
export function ProjectStandIn({
  project,
  downloading,
  onChanged,
}: {
  project: Project;
  downloading: boolean;
  onChanged: (project: Project) => void;
}) {
  return (
    <Page narrow>
      <PageHeader title={project.name} />
      <NotBuilt sentence="The project page is not built yet." />
      {SETTLED.has(project.job.state) && !downloading && <RecoveryCard project={project} onChanged={onChanged} />}
    </Page>
  );
}
