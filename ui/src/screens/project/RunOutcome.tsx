import { CircleAlertIcon, InfoIcon } from "lucide-react";
import { NO_REASON } from "@/lib/job-display";
import { Alert, AlertTitle } from "@/components/ui/alert";
import type { Project } from "@/lib/bridge/types";
import { emptyExplanation, fewerClipsSentence, groupMoments } from "./project-view";

/** Why a finished run gave nothing, or less than asked: its failure, its stop, or the reason no clip, or fewer, came out. */
export function RunOutcome({ project }: { project: Project }) {
  const { job } = project;
  if (job.state === "failed" || job.state === "cancelled") {
    const failed = job.state === "failed";
    return (
      <Alert
        role="alert"
        tone={failed ? "destructive" : "muted"}
        icon={<CircleAlertIcon aria-hidden="true" className={failed ? "text-destructive" : undefined} />}
        className="mb-6"
      >
        <AlertTitle>{failed ? "Processing failed" : "Stopped"}</AlertTitle>
        <p className="break-words whitespace-pre-wrap">{job.failure_reason ?? NO_REASON}</p>
      </Alert>
    );
  }
  if (job.state === "completed" && project.clips.length === 0) {
    const { title, text } = emptyExplanation(job.nothing_found, project.options?.preset ?? "");
    return (
      <Alert role="status" icon={<InfoIcon aria-hidden="true" className="text-muted-foreground" />} className="mb-6">
        <AlertTitle>{title}</AlertTitle>
        <p className="text-muted-foreground">{text}</p>
      </Alert>
    );
  }
  if (job.state === "completed" && job.fewer_clips) {
    const made = groupMoments(project.clips, []).length;
    return (
      <Alert role="status" icon={<InfoIcon aria-hidden="true" className="text-muted-foreground" />} className="mb-6">
        <p>{fewerClipsSentence(made, job.fewer_clips)}</p>
      </Alert>
    );
  }
  return null;
}
