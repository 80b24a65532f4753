import { countWithNoun } from "@/lib/format";
import { NO_REASON } from "@/lib/job-display";
import type { ProjectRow, StoppedExport } from "@/lib/bridge/types";
import type { Route } from "./routes";

export interface Notice {
  id: string;
  kind: "run_finished" | "run_failed" | "export_failed";
  title: string;
  body: string;
  at: number;
  route: Route;
}

export function noticeOf(row: ProjectRow): Notice {
  const finished = row.job.state === "completed";
  return {
    id: `run-${row.id}`,
    kind: finished ? "run_finished" : "run_failed",
    title: finished ? `${row.name} is ready` : `Processing failed for ${row.name}`,
    body: finished
      ? row.clips_count === 0
        ? "No clips were found"
        : countWithNoun(row.clips_count, "clip")
      : (row.job.failure_reason ?? NO_REASON),
    at: row.job.finished_at_ms ?? 0,
    route: { name: "project", id: row.id },
  };
}

/** An export that the program's closing stopped, as the next start found it. */
export function stoppedExportNotice(stopped: StoppedExport): Notice {
  return {
    id: `export-${stopped.project}-${stopped.started_at_ms}`,
    kind: "export_failed",
    title: `The export of ${stopped.project_name} was stopped`,
    body: stopped.folder
      ? `QueskCut closed while it ran. Export the clips again; what it had written is in ${stopped.folder}.`
      : "QueskCut closed while it ran. Export the clips again.",
    at: stopped.found_at_ms,
    route: { name: "exports" },
  };
}

/** Every notice, latest first. */
export const allNotices = (runs: readonly ProjectRow[], stoppedExports: readonly StoppedExport[]) =>
  [...runs.map(noticeOf), ...stoppedExports.map(stoppedExportNotice)].sort((a, b) => b.at - a.at);

export const isUnread = (notice: Notice, seenAt: number | null) => seenAt === null || notice.at > seenAt;
