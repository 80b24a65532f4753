// A notice for each export or render that a page loaded again takes up: when it ends, or at once
// when it ended while the page was away. A page opened afresh tells of those still running.
import { useEffect } from "react";
import { toast } from "sonner";
import { outputRuns } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { OutputRun } from "@/lib/bridge/types";
import { countWithNoun, formatBytes } from "@/lib/format";
import { runEnded, runTold, takenUp } from "@/lib/output-runs";

/** What the notice of a run that ended well says. */
export function endedText(run: OutputRun): string {
  if (run.kind === "render") return `Clip ${run.rank ?? ""} is rendered.`;
  const exported = run.exported;
  if (!exported) return "The export is done.";
  return `The export is done: ${countWithNoun(exported.clips.length, "clip")} (${formatBytes(exported.bytes)}) in ${exported.directory}.`;
}

export function OutputNotices() {
  useEffect(() => {
    const stop = new AbortController();
    const tell = (run: OutputRun) =>
      runEnded(run.id, stop.signal).then(
        (ended) => {
          runTold(ended);
          toast.success(endedText(ended));
        },
        (failure: unknown) => {
          if (stop.signal.aborted) return;
          runTold(run);
          const what = run.kind === "render" ? "The render" : "The export";
          toast.error(`${what} did not finish. ${errorText(failure)}`);
        },
      );
    void outputRuns().then(
      (runs) => runs.filter((run) => takenUp(run)).forEach((run) => void tell(run)),
      () => undefined,
    );
    return () => {
      stop.abort();
    };
  }, []);
  return null;
}
