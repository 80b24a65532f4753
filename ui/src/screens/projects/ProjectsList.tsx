import { Button } from "@/components/ui/button";
import type { View } from "@/components/view-toggle";
import type { ProjectRowView } from "@/lib/project-rows";
import { EmptyState } from "./EmptyState";
import { NewProjectMenu } from "./NewProjectMenu";
import { ProjectGridCard, ProjectListCard } from "./ProjectCard";

/** The cards of one page, or why there are none. */
export function ProjectsList({
  cards,
  view,
  filtered,
  onClearFilters,
}: {
  cards: ProjectRowView[];
  view: View;
  /** A tab or a search narrows the list. */
  filtered: boolean;
  onClearFilters: () => void;
}) {
  if (cards.length === 0) {
    return filtered ? (
      <EmptyState title="Nothing matches" text="Try another filter, or clear the search.">
        <Button variant="outline" onClick={onClearFilters}>
          Clear filters
        </Button>
      </EmptyState>
    ) : (
      <EmptyState
        title="Nothing here yet"
        text="Pick a recording and QueskCut will find the moments worth posting. It is all cut on this machine."
      >
        <NewProjectMenu />
      </EmptyState>
    );
  }
  if (view === "list") {
    return (
      <div className="flex flex-col gap-2">
        {cards.map((card) => (
          <ProjectListCard key={card.id} card={card} />
        ))}
      </div>
    );
  }
  return (
    <div className="grid grid-cols-[repeat(auto-fill,minmax(14rem,1fr))] gap-3">
      {cards.map((card) => (
        <ProjectGridCard key={card.id} card={card} />
      ))}
    </div>
  );
}
