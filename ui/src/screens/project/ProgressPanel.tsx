import { CheckIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { type DisplayState, jobProgress, requestedClips } from "@/lib/job-display";
import { Alert } from "@/components/ui/alert";
import { CardSection } from "@/components/ui/card";
import type { View } from "@/components/view-toggle";
import { useJobLive } from "@/jobs/JobsProvider";
import { countWithNoun, formatLongClock } from "@/lib/format";
import { toAssetUrl } from "@/lib/bridge/ipc";
import type { Project } from "@/lib/bridge/types";
import { cn } from "@/lib/utils";
import { takePlayerKey } from "@/lib/player-keys";
import { ClipsGenerating } from "./ClipsGenerating";
import { NotifyToggle } from "./NotifyToggle";
import { ProgressCircle } from "./ProgressCircle";
import { isLinkProject, phaseSteps, rangesOf, spokenLine, STEP_SPOKEN, type StepState } from "./project-view";
import { Tip } from "./Tip";

const TICK_MS = 1000;
const MINUTE_MS = 60_000;

/** The time now, renewed every second while `running`. */
function useNow(running: boolean): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    if (!running) return;
    const tick = () => setNow(Date.now());
    // The first tick comes at once, so a run that has just started is not timed from an older moment.
    const first = window.setTimeout(tick, 0);
    const timer = window.setInterval(tick, TICK_MS);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(timer);
    };
  }, [running]);
  return now;
}

const STEP_MARKS: Record<StepState, string> = {
  done: "bg-primary text-primary-foreground",
  current: "border-2 border-primary bg-background",
  upcoming: "border-2 border-border bg-background",
};

/** The four phases of a run, each with its dot, the line on to the next, and its label. */
function PhaseSteps({ steps }: { steps: { label: string; step: StepState }[] }) {
  return (
    <ol className="grid grid-cols-4 gap-2 text-sm">
      {steps.map(({ label, step }, at) => (
        <li key={label} data-step={step} aria-current={step === "current" ? "step" : undefined} className="space-y-2">
          <div className="flex items-center">
            <span className={cn("relative flex size-5 shrink-0 items-center justify-center rounded-full", STEP_MARKS[step])}>
              {step === "done" && <CheckIcon aria-hidden="true" className="size-3" />}
              {step === "current" && (
                <span
                  aria-hidden="true"
                  className="absolute inset-0 animate-ping rounded-full bg-primary/40 motion-reduce:animate-none"
                />
              )}
            </span>
            {at < steps.length - 1 && (
              <span
                aria-hidden="true"
                className={cn("h-0.5 flex-1", steps[at + 1].step === "upcoming" ? "bg-border" : "bg-primary")}
              />
            )}
          </div>
          <span className={step === "upcoming" ? "text-muted-foreground" : undefined}>
            {label}
            <span className="sr-only">{STEP_SPOKEN[step]}</span>
          </span>
        </li>
      ))}
    </ol>
  );
}

function Figure({ label, value, tip }: { label: string; value: string; tip: string }) {
  return (
    <Tip text={tip}>
      <div tabIndex={0} className="rounded-lg border p-3">
        <p className="text-xs text-muted-foreground">{label}</p>
        <p className="text-lg font-semibold">{value}</p>
      </div>
    </Tip>
  );
}

export function ProgressPanel({
  project,
  state,
  site,
  view,
  onView,
}: {
  project: Project;
  state: DisplayState;
  site: string | null;
  view: View;
  onView: (view: View) => void;
}) {
  const { live, preview, downloadFraction, silentSince, alerting, setAlerting } = useJobLive(project.id);
  const { options, job } = project;
  const progress = jobProgress(job, downloadFraction, live?.progress);
  const requested = options ? requestedClips(options) : 0;
  const { joined } = rangesOf(options);
  const started = job.started_at_ms ?? null;
  const now = useNow(started !== null);

  return (
    <CardSection aria-label="Processing your clips" className="mb-6 space-y-6 rounded-xl">
      <div className="flex flex-wrap items-center gap-6">
        <ProgressCircle fraction={progress} fetching={state === "fetching"} />
        <div className="min-w-0 flex-1 space-y-3">
          <h2 className="text-lg font-semibold">Processing your clips</h2>
          <p aria-live="polite" className="text-sm text-muted-foreground">
            {spokenLine(state, site)}
          </p>
          <PhaseSteps steps={phaseSteps(state, isLinkProject(project))} />
          {silentSince !== null && (
            <Alert tone="warning" role="status" aria-label="The engine is silent">
              The engine has not answered for {countWithNoun(Math.max(1, Math.round((now - silentSince) / MINUTE_MS)), "minute")},
              so it may be stuck. It is left to run in case it recovers: Stop ends it, and Run again resumes from the last
              finished stage.
            </Alert>
          )}
          {live?.provisional && (
            <p className="text-sm text-muted-foreground">
              Taking a quick look first, so there is one clip to see before the rest are cut. Nothing leaves this machine.
            </p>
          )}
        </div>
      </div>

      <div className="grid gap-3 sm:grid-cols-3">
        <Figure
          label={requested === 1 ? "Clip requested" : "Clips requested"}
          value={String(requested)}
          tip={
            joined !== null
              ? "What the engine was asked for: one clip joined from the ranges you named, in the order they happen."
              : "What the engine was asked for: one per range you named, one for the whole video, otherwise the number you chose."
          }
        />
        <Figure
          label="Time elapsed"
          value={started === null ? "Not started" : formatLongClock(now - started)}
          tip={
            started === null
              ? "Counted from when the engine starts on it."
              : "How long it has been working. There is nothing yet to estimate the rest from."
          }
        />
        <Figure
          label="Analysis quality"
          value={options?.transcribe === false ? "Picture & sound" : "High"}
          tip={
            options?.transcribe === false
              ? "Transcription is off, so moments are chosen from what is seen and heard."
              : "How accurately what is said was transcribed. Every moment, cut and caption starts from it."
          }
        />
      </div>

      {preview && (
        <div className="space-y-2">
          <h3 className="font-medium">A first look at clip {preview.rank}</h3>
          <video
            src={toAssetUrl(preview.path)}
            controls
            onKeyDownCapture={takePlayerKey}
            aria-label={`Play the first look at clip ${preview.rank}`}
            className="max-h-80 rounded-lg bg-black"
          />
          <p className="text-sm text-muted-foreground">
            Rough and half size, so you can see whether it found the right moment. The finished clips are still being cut.
          </p>
        </div>
      )}

      {project.clips.length === 0 && <ClipsGenerating requested={requested} view={view} onView={onView} />}

      <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg bg-muted p-4 text-sm">
        <p>
          <span className="font-medium">Pro tip:</span> You can safely leave this page. We’ll keep processing in the background
          and notify you when it’s done.
        </p>
        <NotifyToggle armed={alerting} onChange={setAlerting} unavailable={null} />
      </div>
    </CardSection>
  );
}
