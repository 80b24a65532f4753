import { CircleAlertIcon, InfoIcon } from "lucide-react";
import type { Project } from "@/lib/bridge/types";
import { NO_REASON } from "@/layout/notices";
import { emptyExplanation } from "./project-view";

/** Why a finished run gave nothing: its failure, its stop, or the reason no clip came out. */
export function RunOutcome({ project }: { project: Project }) {
  const { job } = project;
  if (job.state === "failed" || job.state === "cancelled") {
    const failed = job.state === "failed";
    return (
      <div
        role="alert"
        className={
          failed
            ? "mb-6 flex gap-3 rounded-lg border border-destructive/40 bg-destructive/10 p-4"
            : "mb-6 flex gap-3 rounded-lg border bg-muted p-4"
        }
      >
        <CircleAlertIcon aria-hidden="true" className={failed ? "size-5 shrink-0 text-destructive" : "size-5 shrink-0"} />
        <div className="min-w-0 space-y-1">
          <h2 className="font-medium">{failed ? "Processing failed" : "Stopped"}</h2>
          <p className="text-sm break-words whitespace-pre-wrap">{job.failure_reason ?? NO_REASON}</p>
        </div>
      </div>
    );
  }
  if (job.state === "completed" && project.clips.length === 0) {
    const { title, text } = emptyExplanation(job.nothing_found, project.options?.preset ?? "");
    return (
      <div role="status" className="mb-6 flex gap-3 rounded-lg border bg-card p-4">
        <InfoIcon aria-hidden="true" className="size-5 shrink-0 text-muted-foreground" />
        <div className="space-y-1">
          <h2 className="font-medium">{title}</h2>
          <p className="text-sm text-muted-foreground">{text}</p>
        </div>
      </div>
    );
  }
  return null;
}
