import { SearchIcon } from "lucide-react";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { Tabs, TabsList, TabsTrigger } from "@/components/ui/tabs";
import { type View, ViewToggle } from "@/components/view-toggle";
import type { ProjectTab } from "@/lib/bridge/types";
import { type ProjectsQuery, SORTS } from "./use-projects-query";

const TABS: { tab: ProjectTab; label: string }[] = [
  { tab: "all", label: "All" },
  { tab: "processing", label: "Processing" },
  { tab: "completed", label: "Completed" },
  { tab: "failed", label: "Failed" },
];

/** The state tabs with the library's counts, the search, the view and the sort. */
export function ProjectsToolbar({
  query,
  counts,
  view,
  onView,
}: {
  query: ProjectsQuery;
  counts: Record<ProjectTab, number>;
  view: View;
  onView: (view: View) => void;
}) {
  return (
    <div className="mb-4 flex flex-wrap items-center gap-3">
      <Tabs value={query.tab} onValueChange={query.chooseTab}>
        <TabsList aria-label="Project state">
          {TABS.map(({ tab, label }) => (
            // The tabs filter the list below, not panels of their own, so they name none.
            <TabsTrigger key={tab} value={tab} aria-controls={undefined}>
              {label}
              <span className="text-xs tabular-nums">{counts[tab]}</span>
            </TabsTrigger>
          ))}
        </TabsList>
      </Tabs>
      <label className="relative min-w-48 flex-1">
        <SearchIcon aria-hidden="true" className="absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          type="search"
          value={query.text}
          onChange={(event) => query.setText(event.target.value)}
          placeholder="Search projects…"
          aria-label="Search projects…"
          className="w-full pr-3 pl-8"
        />
      </label>
      <ViewToggle view={view} onChange={onView} />
      <Select value={query.sort} onValueChange={query.chooseSort}>
        <SelectTrigger aria-label="Sort">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {SORTS.map(({ sort, label }) => (
            <SelectItem key={sort} value={sort}>
              {label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
