// What the project lists show of one row of `list_projects_page`.
import { type DisplayState, displayState, jobProgress } from "./job-display";
import { toAssetUrl } from "./bridge/ipc";
import type { ProjectRow } from "./bridge/types";

/** Download fractions by project id; a project is in it while its link is being downloaded. */
export type Downloads = Record<string, number | null>;

export interface ProjectRowView {
  id: string;
  name: string;
  clips_count: number;
  state: DisplayState;
  /** From 0 to 1; 0 while nothing can be said yet. */
  progress: number;
  created_at_ms: number;
  preset: string;
  source_site: string | null;
  duration_ms: number | null;
  cover_url: string | null;
}

export function projectRowView(row: ProjectRow, downloads: Downloads, now = Date.now()): ProjectRowView {
  return {
    id: row.id,
    name: row.name,
    clips_count: row.clips_count,
    state: displayState(row.job.state, row.id in downloads),
    progress: jobProgress(row.job, downloads[row.id], null, now) ?? 0,
    created_at_ms: row.created_at_ms,
    preset: row.preset,
    source_site: row.source_site ?? null,
    // A source not probed yet has a duration of 0, which is no duration.
    duration_ms: row.job.source_duration_ms || null,
    cover_url: row.cover_path ? toAssetUrl(row.cover_path) : null,
  };
}
