import { FilmIcon } from "lucide-react";
import { ProgressBar, StateBadge } from "@/components/job/job-badges";
import { type DisplayState, displayState, isFinal, jobProgress } from "@/components/job/job-display";
import { countWithNoun, formatClock, formatPercent, joinParts, timeAgo } from "@/lib/format";
import { toAssetUrl } from "@/lib/ipc";
import type { ProjectRow } from "@/lib/types";

/** Download fractions by project id; a project is in it while its source is fetched. */
export type Downloads = Record<string, number | null>;

export interface ProjectCardModel {
  id: string;
  name: string;
  clipsCount: number;
  createdAtMs: number;
  preset: string;
  site: string | null;
  state: DisplayState;
  active: boolean;
  progress: number;
  durationMs: number | null;
  cover: string | null;
}

export function projectCard(row: ProjectRow, downloads: Downloads): ProjectCardModel {
  const fetching = row.id in downloads;
  const state = displayState(row.job.state, fetching);
  return {
    id: row.id,
    name: row.name,
    clipsCount: row.clips_count,
    createdAtMs: row.created_at_ms,
    preset: row.preset,
    site: row.source_site,
    state,
    active: !isFinal(state),
    progress: jobProgress(row.job, downloads[row.id], null) ?? 0,
    durationMs: row.job.source_duration_ms ? row.job.source_duration_ms : null,
    cover: row.cover_path ? toAssetUrl(row.cover_path) : null,
  };
}

export const clipCountText = (count: number) => (count === 0 ? "No clips" : countWithNoun(count, "clip"));

function Cover({ card, className }: { card: ProjectCardModel; className: string }) {
  return (
    <span className={`relative block shrink-0 overflow-hidden rounded-md bg-muted ${className}`}>
      {card.cover ? (
        <img src={card.cover} alt="" className="size-full object-cover" />
      ) : (
        <FilmIcon aria-hidden="true" className="absolute inset-0 m-auto size-6 text-muted-foreground" />
      )}
      {card.durationMs !== null && (
        <span className="absolute right-1 bottom-1 rounded bg-black/70 px-1 text-[11px] font-medium text-white tabular-nums">
          {formatClock(card.durationMs)}
        </span>
      )}
    </span>
  );
}

const CARD = "group w-full rounded-lg border bg-card text-left text-card-foreground transition-colors hover:bg-accent/50";

export function ProjectListCard({ card, onOpen }: { card: ProjectCardModel; onOpen: (id: string) => void }) {
  return (
    <button
      type="button"
      data-slot="project-card"
      className={`${CARD} flex items-center gap-4 p-3`}
      onClick={() => onOpen(card.id)}
    >
      <Cover card={card} className="aspect-video w-28" />
      <span className="min-w-0 flex-1 space-y-1">
        <span className="block truncate font-medium">{card.name}</span>
        <span className="block truncate text-xs text-muted-foreground">
          {joinParts([
            card.site,
            card.preset,
            card.durationMs !== null && formatClock(card.durationMs),
            timeAgo(card.createdAtMs),
          ])}
        </span>
        {card.active && <ProgressBar value={card.progress} label={`Processing ${card.name}`} className="max-w-sm" />}
      </span>
      <span className="flex shrink-0 flex-col items-end gap-1">
        <StateBadge state={card.state} />
        <span className="text-xs text-muted-foreground tabular-nums">
          {card.active ? formatPercent(card.progress) : clipCountText(card.clipsCount)}
        </span>
      </span>
    </button>
  );
}

export function ProjectGridCard({ card, onOpen }: { card: ProjectCardModel; onOpen: (id: string) => void }) {
  return (
    <button type="button" data-slot="project-card" className={`${CARD} flex flex-col gap-2 p-2`} onClick={() => onOpen(card.id)}>
      <Cover card={card} className="aspect-video w-full" />
      <span className="flex items-start justify-between gap-2 px-1">
        <span className="min-w-0 truncate font-medium">{card.name}</span>
        <StateBadge state={card.state} />
      </span>
      <span className="block truncate px-1 text-xs text-muted-foreground">
        {joinParts([card.preset, clipCountText(card.clipsCount), timeAgo(card.createdAtMs)])}
      </span>
      {card.active && <ProgressBar value={card.progress} label={`Processing ${card.name}`} className="mx-1 mb-1 w-auto" />}
    </button>
  );
}
