import { SearchIcon } from "lucide-react";
import { useEffect, useState } from "react";
import type { Screen } from "@/app/screens";
import { Page, PageHeader } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { type View, ViewToggle } from "@/components/view-toggle";
import { listProjectsPage } from "@/lib/bridge/commands";
import { countWithNoun } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import { type Downloads, projectRowView } from "@/lib/project-rows";
import type { ProjectsPage, ProjectTab, QueueStatus } from "@/lib/bridge/types";
import { SEARCH_WAIT_MS } from "@/layout/search";
import { EmptyState } from "./EmptyState";
import { NewProjectMenu } from "./NewProjectMenu";
import { ProjectGridCard, ProjectListCard } from "./ProjectCard";
import { QueueList } from "./QueueList";

const PER_PAGE = 12;

const TABS: { tab: ProjectTab; label: string }[] = [
  { tab: "all", label: "All" },
  { tab: "processing", label: "Processing" },
  { tab: "completed", label: "Completed" },
  { tab: "failed", label: "Failed" },
];

const SORTS = [
  { sort: "latest", label: "Latest" },
  { sort: "oldest", label: "Oldest" },
  { sort: "name", label: "Name" },
  { sort: "clips", label: "Most clips" },
] as const;
type Sort = (typeof SORTS)[number]["sort"];

/** The page on screen and its row numbers; an asked page beyond the last shows the last. */
function pageWindow(asked: number, total: number, rows: number) {
  const pages = Math.max(1, Math.ceil(total / PER_PAGE));
  const page = Math.min(asked, pages - 1);
  const first = rows === 0 ? 0 : page * PER_PAGE + 1;
  return { pages, page, first, last: rows === 0 ? 0 : first + rows - 1 };
}

export function ProjectsScreen({
  revision,
  downloads,
  queue,
  navigate,
  onOpen,
  onQueueChanged,
  onFailure,
}: {
  revision: number;
  downloads: Downloads;
  queue: QueueStatus;
  navigate: (screen: Screen) => void;
  onOpen: (id: string) => void;
  onQueueChanged: () => void;
  onFailure: (text: string | null) => void;
}) {
  const [tab, setTab] = useState<ProjectTab>("all");
  const [text, setText] = useState("");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>("latest");
  const [page, setPage] = useState(0);
  const [view, setView] = useState<View>("list");
  const [answer, setAnswer] = useState<ProjectsPage | null>(null);

  useEffect(() => {
    if (text === query) return;
    const timer = window.setTimeout(() => {
      setQuery(text);
      setPage(0);
    }, SEARCH_WAIT_MS);
    return () => window.clearTimeout(timer);
  }, [text, query]);

  useEffect(() => {
    // Only the answer to the latest question is shown.
    let wanted = true;
    listProjectsPage({ tab, query, sort, page, per_page: PER_PAGE }).then(
      (found) => {
        if (!wanted) return;
        setAnswer(found);
        onFailure(null);
      },
      (failure) => wanted && onFailure(errorText(failure)),
    );
    return () => {
      wanted = false;
    };
  }, [tab, query, sort, page, revision, onFailure]);

  const chooseTab = (value: string) => {
    setTab(value as ProjectTab);
    setPage(0);
  };
  const chooseSort = (value: string) => {
    setSort(value as Sort);
    setPage(0);
  };
  const clearFilters = () => {
    setTab("all");
    setText("");
    setQuery("");
    setPage(0);
  };

  const cards = (answer?.projects ?? []).map((row) => projectRowView(row, downloads));
  const shown = answer && pageWindow(page, answer.total, cards.length);

  return (
    <Page>
      <PageHeader
        title="All projects"
        description="Manage and organise your projects"
        actions={<NewProjectMenu navigate={navigate} />}
      />
      <QueueList queue={queue} revision={revision} onOpen={onOpen} onQueueChanged={onQueueChanged} />
      {answer && answer.counts.all > 0 && (
        <div className="mb-4 flex flex-wrap items-center gap-3">
          <Tabs value={tab} onValueChange={chooseTab}>
            <TabsList aria-label="Project state">
              {TABS.map(({ tab: value, label }) => (
                <TabsTrigger key={value} value={value}>
                  {label}
                  <span className="text-xs opacity-70 tabular-nums">{answer.counts[value]}</span>
                </TabsTrigger>
              ))}
            </TabsList>
          </Tabs>
          <label className="relative min-w-48 flex-1">
            <SearchIcon aria-hidden="true" className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <input
              type="search"
              value={text}
              onChange={(event) => setText(event.target.value)}
              placeholder="Search projects…"
              aria-label="Search projects…"
              className="h-9 w-full rounded-md border border-input bg-transparent pr-3 pl-8 text-sm shadow-xs outline-none placeholder:text-muted-foreground"
            />
          </label>
          <ViewToggle view={view} onChange={setView} />
          <Select value={sort} onValueChange={chooseSort}>
            <SelectTrigger aria-label="Sort">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {SORTS.map(({ sort: value, label }) => (
                <SelectItem key={value} value={value}>
                  {label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      )}
      {answer &&
        (cards.length === 0 ? (
          tab !== "all" || query !== "" ? (
            <EmptyState title="Nothing matches" text="Try another filter, or clear the search.">
              <Button variant="outline" onClick={clearFilters}>
                Clear filters
              </Button>
            </EmptyState>
          ) : (
            <EmptyState
              title="Nothing here yet"
              text="Pick a recording and QueskCut will find the moments worth posting. It is all cut on this machine."
            >
              <NewProjectMenu navigate={navigate} />
            </EmptyState>
          )
        ) : view === "list" ? (
          <div className="flex flex-col gap-2">
            {cards.map((card) => (
              <ProjectListCard key={card.id} card={card} onOpen={onOpen} />
            ))}
          </div>
        ) : (
          <div className="grid grid-cols-[repeat(auto-fill,minmax(14rem,1fr))] gap-3">
            {cards.map((card) => (
              <ProjectGridCard key={card.id} card={card} onOpen={onOpen} />
            ))}
          </div>
        ))}
      {shown && shown.pages > 1 && (
        <nav aria-label="Pages" className="mt-4 flex flex-wrap items-center justify-between gap-2 text-sm">
          <span className="text-muted-foreground">
            Showing {shown.first} to {shown.last} of {countWithNoun(answer.total, "project")}
          </span>
          <span className="flex gap-2">
            <Button size="sm" variant="outline" disabled={shown.page === 0} onClick={() => setPage(shown.page - 1)}>
              Newer
            </Button>
            <Button size="sm" variant="outline" disabled={shown.page >= shown.pages - 1} onClick={() => setPage(shown.page + 1)}>
              Older
            </Button>
          </span>
        </nav>
      )}
    </Page>
  );
}
