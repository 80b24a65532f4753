import { countWithNoun } from "@/lib/format";
import { NO_REASON } from "@/lib/job-display";
import type { ProjectRow } from "@/lib/bridge/types";
import type { Route } from "./routes";

export interface Notice {
  id: string;
  kind: "run_finished" | "run_failed";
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

export const isUnread = (notice: Notice, seenAt: number | null) => seenAt === null || notice.at > seenAt;
