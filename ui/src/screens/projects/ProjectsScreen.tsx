import { useEffect, useState } from "react";
import { Page, PageHeader } from "@/components/page";
import type { View } from "@/components/view-toggle";
import { useDownloads, useJobsActions, useRevision } from "@/jobs/JobsProvider";
import { listProjectsPage } from "@/lib/bridge/commands";
import { projectRowView } from "@/lib/project-rows";
import { useAnswer } from "@/lib/use-answer";
import { NewProjectMenu } from "./NewProjectMenu";
import { Pager } from "./Pager";
import { ProjectsList } from "./ProjectsList";
import { ProjectsToolbar } from "./ProjectsToolbar";
import { QueueList } from "./QueueList";
import { useProjectsQuery } from "./use-projects-query";

export function ProjectsScreen() {
  const query = useProjectsQuery();
  const revision = useRevision();
  const downloads = useDownloads();
  const { reportLibraryFailure } = useJobsActions();
  const [view, setView] = useState<View>("list");
  const { tab, sort, page } = query;
  const { answer, failure } = useAnswer(() => listProjectsPage(query.asked), [tab, query.query, sort, page, revision]);

  // The library's failure shows above every screen until the list is read again.
  useEffect(() => reportLibraryFailure(failure), [failure, reportLibraryFailure]);

  const cards = (answer?.projects ?? []).map((row) => projectRowView(row, downloads));

  return (
    <Page>
      <PageHeader title="All projects" description="Manage and organise your projects" actions={<NewProjectMenu />} />
      <QueueList />
      {answer && answer.counts.all > 0 && <ProjectsToolbar query={query} counts={answer.counts} view={view} onView={setView} />}
      {answer && <ProjectsList cards={cards} view={view} filtered={query.filtered} onClearFilters={query.clearFilters} />}
      {answer && <Pager asked={page} total={answer.total} rows={cards.length} onPage={query.setPage} />}
    </Page>
  );
}
