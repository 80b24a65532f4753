import { useState } from "react";
import { toast } from "sonner";
import { SettingsSection } from "@/components/page";
import { Button } from "@/components/ui/button";
import { diagnosticBundle, recoveryPoints, restoreRecoveryPoint, saveRecoveryCopy } from "@/lib/bridge/commands";
import { countWithNoun, formatMoment } from "@/lib/format";
import { errorText } from "@/lib/bridge/ipc";
import type { Project, RecoveryPoint } from "@/lib/bridge/types";
import { useAnswer } from "@/lib/use-answer";

const KIND_LABELS: Record<string, string> = { backup: "Before the last save", checkpoint: "Kept copy" };

export function RecoveryCard({ project, onChanged }: { project: Project; onChanged: (project: Project) => void }) {
  const { answer: points, replace: setPoints } = useAnswer(
    () => recoveryPoints(project.id),
    [project.id, project.job.finished_at_ms, project.name],
  );
  const [busy, setBusy] = useState(false);

  const run = async (action: () => Promise<string>) => {
    setBusy(true);
    try {
      toast.success(await action());
    } catch (failure) {
      toast.error(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const goBack = (point: RecoveryPoint) =>
    run(async () => {
      onChanged(await restoreRecoveryPoint(project.id, point.at_ms));
      setPoints(await recoveryPoints(project.id));
      return "Gone back to that copy. The work it replaced is kept.";
    });

  const shown = (points ?? []).filter((point) => point.kind !== "current");

  return (
    <SettingsSection title="If something is wrong" className="mt-6">
      {shown.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          There is only one copy of this project so far. Another is kept every time it is saved.
        </p>
      ) : (
        <ul className="divide-y rounded-md border">
          {shown.map((point) => (
            <li key={`${point.kind}-${point.at_ms}`} className="flex flex-wrap items-center gap-x-3 gap-y-1 px-3 py-2 text-sm">
              <span className="min-w-0 flex-1">
                {KIND_LABELS[point.kind]} ·{" "}
                <span className="text-muted-foreground">
                  {point.name} · {countWithNoun(point.clips, "clip")}
                </span>
              </span>
              <span className="text-xs text-muted-foreground">{formatMoment(point.at_ms)}</span>
              <Button size="sm" variant="outline" disabled={busy} onClick={() => goBack(point)}>
                Go back to this
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap gap-2">
        <Button
          size="sm"
          variant="outline"
          disabled={busy}
          onClick={() => run(async () => `Copy saved to ${await saveRecoveryCopy(project.id)}`)}
        >
          Save a copy I can keep
        </Button>
        <Button
          size="sm"
          variant="outline"
          disabled={busy}
          onClick={() => run(async () => `Report saved to ${await diagnosticBundle()}`)}
        >
          Create a diagnostics report
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        A report holds versions, what this machine is and what the jobs did. It holds nothing from your videos — no transcripts,
        no captions, no file paths.
      </p>
    </SettingsSection>
  );
}
