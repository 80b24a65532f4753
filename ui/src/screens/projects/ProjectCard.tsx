import { FilmIcon } from "lucide-react";
import { StateBadge } from "@/components/job/job-badges";
import { isFinal } from "@/lib/job-display";
import { Progress } from "@/components/ui/progress";
import { countWithNoun, formatClock, formatPercent, joinParts, timeAgo } from "@/lib/format";
import type { ProjectRowView } from "@/lib/project-rows";
import { useNavigate } from "@/navigation/navigation";

export const clipCountText = (count: number) => (count === 0 ? "No clips" : countWithNoun(count, "clip"));

function Cover({ card, className }: { card: ProjectRowView; className: string }) {
  return (
    <span className={`relative block shrink-0 overflow-hidden rounded-md bg-muted ${className}`}>
      {card.cover_url ? (
        <img src={card.cover_url} alt="" className="size-full object-cover" />
      ) : (
        <FilmIcon aria-hidden="true" className="absolute inset-0 m-auto size-6 text-muted-foreground" />
      )}
      {card.duration_ms !== null && (
        <span className="absolute right-1 bottom-1 rounded bg-black/70 px-1 text-[11px] font-medium text-white tabular-nums">
          {formatClock(card.duration_ms)}
        </span>
      )}
    </span>
  );
}

/** Opens the project of a card. */
function useOpen(id: string) {
  const navigate = useNavigate();
  return () => navigate({ name: "project", id });
}

const CARD = "group w-full rounded-lg border bg-card text-left text-card-foreground transition-colors hover:bg-accent/50";

export function ProjectListCard({ card }: { card: ProjectRowView }) {
  const open = useOpen(card.id);
  const active = !isFinal(card.state);
  return (
    <button type="button" data-slot="project-card" className={`${CARD} flex items-center gap-4 p-3`} onClick={open}>
      <Cover card={card} className="aspect-video w-28" />
      <span className="min-w-0 flex-1 space-y-1">
        <span className="block truncate font-medium">{card.name}</span>
        <span className="block truncate text-xs text-muted-foreground">
          {joinParts([
            card.source_site,
            card.preset,
            card.duration_ms !== null && formatClock(card.duration_ms),
            timeAgo(card.created_at_ms),
          ])}
        </span>
        {active && <Progress value={card.progress} label={`Processing ${card.name}`} className="max-w-sm" />}
      </span>
      <span className="flex shrink-0 flex-col items-end gap-1">
        <StateBadge state={card.state} />
        <span className="text-xs text-muted-foreground tabular-nums">
          {active ? formatPercent(card.progress) : clipCountText(card.clips_count)}
        </span>
      </span>
    </button>
  );
}

export function ProjectGridCard({ card }: { card: ProjectRowView }) {
  const open = useOpen(card.id);
  const active = !isFinal(card.state);
  return (
    <button type="button" data-slot="project-card" className={`${CARD} flex flex-col gap-2 p-2`} onClick={open}>
      <Cover card={card} className="aspect-video w-full" />
      <span className="flex items-start justify-between gap-2 px-1">
        <span className="min-w-0 truncate font-medium">{card.name}</span>
        <StateBadge state={card.state} />
      </span>
      <span className="block truncate px-1 text-xs text-muted-foreground">
        {joinParts([card.preset, clipCountText(card.clips_count), timeAgo(card.created_at_ms)])}
      </span>
      {active && <Progress value={card.progress} label={`Processing ${card.name}`} className="mx-1 mb-1 w-auto" />}
    </button>
  );
}
