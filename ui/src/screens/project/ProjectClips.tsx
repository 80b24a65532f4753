import { useState } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { type View, ViewToggle } from "@/components/view-toggle";
import type { Project } from "@/lib/bridge/types";
import { ProjectClipCard } from "./ProjectClipCard";
import {
  type Moment,
  type MomentSort,
  momentsHeading,
  shapesPerMoment,
  SORT_LABELS,
  sortMoments,
  sortsFor,
} from "./project-view";

/** The project's clips, one card per moment, in the view and order the user picks. */
export function ProjectClips({
  project,
  moments,
  named,
  joined,
  view,
  onView,
  onChanged,
  onEditClip,
}: {
  project: Project;
  moments: Moment[];
  named: boolean;
  joined: number | null;
  view: View;
  onView: (view: View) => void;
  onChanged: (project: Project) => void;
  onEditClip: (rank: number) => void;
}) {
  const sorts = sortsFor(named);
  const [sort, setSort] = useState<MomentSort>(sorts[0]);

  return (
    <section aria-labelledby="clips-heading" className="mb-6 space-y-4">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h2 id="clips-heading" className="text-lg font-semibold">
            {momentsHeading(moments.length, shapesPerMoment(moments), named, joined)}
          </h2>
          <p className="text-sm text-muted-foreground">Review your clips, adjust if needed, and decide which ones to post.</p>
        </div>
        <div className="flex items-center gap-2">
          <ViewToggle view={view} onChange={onView} noun="clips" />
          <Select value={sort} onValueChange={(value) => setSort(value as MomentSort)}>
            <SelectTrigger aria-label="Sort by">
              <span className="text-muted-foreground">Sort by</span>
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {sorts.map((option) => (
                <SelectItem key={option} value={option}>
                  {SORT_LABELS[option]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      </div>
      <div className={view === "grid" ? "grid grid-cols-[repeat(auto-fill,minmax(18rem,1fr))] gap-4" : "flex flex-col gap-3"}>
        {sortMoments(moments, sort).map((moment) => (
          <ProjectClipCard
            key={moment.rank}
            projectId={project.id}
            moment={moment}
            named={named}
            joined={joined}
            view={view}
            onChanged={onChanged}
            onEditClip={onEditClip}
          />
        ))}
      </div>
    </section>
  );
}
