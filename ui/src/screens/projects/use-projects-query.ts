import { useEffect, useState } from "react";
import type { ProjectQuery, ProjectTab } from "@/lib/bridge/types";
import { SEARCH_WAIT_MS } from "@/layout/search";

export const PER_PAGE = 12;

export const SORTS = [
  { sort: "latest", label: "Latest" },
  { sort: "oldest", label: "Oldest" },
  { sort: "name", label: "Name" },
  { sort: "clips", label: "Most clips" },
] as const;
export type Sort = (typeof SORTS)[number]["sort"];

/**
 * What the projects list asks for: a tab, a search sent once the typing
 * stops, a sort and a page. Every change but paging starts at the first page.
 */
export function useProjectsQuery() {
  const [tab, setTab] = useState<ProjectTab>("all");
  const [text, setText] = useState("");
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<Sort>("latest");
  const [page, setPage] = useState(0);

  useEffect(() => {
    if (text === query) return;
    const timer = window.setTimeout(() => {
      setQuery(text);
      setPage(0);
    }, SEARCH_WAIT_MS);
    return () => window.clearTimeout(timer);
  }, [text, query]);

  return {
    tab,
    text,
    query,
    sort,
    page,
    /** Whether a tab or a search narrows the list. */
    filtered: tab !== "all" || query !== "",
    asked: { tab, query, sort, page, per_page: PER_PAGE, with_clips: false } satisfies ProjectQuery,
    setText,
    setPage,
    chooseTab: (value: string) => {
      setTab(value as ProjectTab);
      setPage(0);
    },
    chooseSort: (value: string) => {
      setSort(value as Sort);
      setPage(0);
    },
    clearFilters: () => {
      setTab("all");
      setText("");
      setQuery("");
      setPage(0);
    },
  };
}

export type ProjectsQuery = ReturnType<typeof useProjectsQuery>;
