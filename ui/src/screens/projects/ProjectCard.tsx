import { FilmIcon } from "lucide-react";
import type { ReactNode } from "react";
import { StateBadge } from "@/components/job/job-badges";
import { isFinal } from "@/lib/job-display";
import { Progress } from "@/components/ui/progress";
import { countWithNoun, formatClock, formatPercent, joinParts, timeAgo } from "@/lib/format";
import { presetLabel } from "@/lib/run-options";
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

const CARD = "group w-full rounded-lg border bg-card text-left text-card-foreground transition-colors hover:bg-accent/50";

/** A card that opens its project, laid out by `className`. */
function CardButton({ card, className, children }: { card: ProjectRowView; className: string; children: ReactNode }) {
  const navigate = useNavigate();
  return (
    <button
      type="button"
      data-slot="project-card"
      className={`${CARD} ${className}`}
      onClick={() => navigate({ name: "project", id: card.id })}
    >
      {children}
    </button>
  );
}

/** The progress of a project still being worked on; nothing once it is done. */
function Processing({ card, className }: { card: ProjectRowView; className: string }) {
  if (isFinal(card.state)) return null;
  return <Progress value={card.progress} label={`Processing ${card.name}`} className={className} />;
}

export function ProjectListCard({ card }: { card: ProjectRowView }) {
  return (
    <CardButton card={card} className="flex items-center gap-4 p-3">
      <Cover card={card} className="aspect-video w-28" />
      <span className="min-w-0 flex-1 space-y-1">
        <span className="block truncate font-medium">{card.name}</span>
        <span className="block truncate text-xs text-muted-foreground">
          {joinParts([
            card.source_site,
            presetLabel(card.preset),
            card.duration_ms !== null && formatClock(card.duration_ms),
            timeAgo(card.created_at_ms),
          ])}
        </span>
        <Processing card={card} className="max-w-sm" />
      </span>
      <span className="flex shrink-0 flex-col items-end gap-1">
        <StateBadge state={card.state} />
        <span className="text-xs text-muted-foreground tabular-nums">
          {isFinal(card.state) ? clipCountText(card.clips_count) : formatPercent(card.progress)}
        </span>
      </span>
    </CardButton>
  );
}

export function ProjectGridCard({ card }: { card: ProjectRowView }) {
  return (
    <CardButton card={card} className="flex flex-col gap-2 p-2">
      <Cover card={card} className="aspect-video w-full" />
      <span className="flex items-start justify-between gap-2 px-1">
        <span className="min-w-0 truncate font-medium">{card.name}</span>
        <StateBadge state={card.state} />
      </span>
      <span className="block truncate px-1 text-xs text-muted-foreground">
        {joinParts([presetLabel(card.preset), clipCountText(card.clips_count), timeAgo(card.created_at_ms)])}
      </span>
      <Processing card={card} className="mx-1 mb-1 w-auto" />
    </CardButton>
  );
}
