// How a job's state becomes a label, a tone, a phase and a progress fraction.
import { JOB_STATES, type JobOptions, type JobState, type JobSummary } from "@/lib/bridge/types";

/** A job state, or `fetching` while a link project's source is downloaded. */
export type DisplayState = JobState | "fetching";

/** What a failed run says when the engine gave no reason. */
export const NO_REASON = "The engine did not say why.";

export type Tone = "neutral" | "progress" | "success" | "destructive";

export const PHASES = ["fetch", "analyze", "generate", "finalize"] as const;
export type Phase = (typeof PHASES)[number];

const DISPLAY: Record<DisplayState, { label: string; tone: Tone; phase: Phase | null }> = {
  fetching: { label: "Fetching", tone: "progress", phase: "fetch" },
  queued: { label: "Queued", tone: "neutral", phase: "analyze" },
  validating: { label: "Validating", tone: "progress", phase: "analyze" },
  normalizing: { label: "Normalising", tone: "progress", phase: "analyze" },
  analyzing_audio: { label: "Analysing audio", tone: "progress", phase: "analyze" },
  analyzing_video: { label: "Analysing video", tone: "progress", phase: "analyze" },
  transcribing: { label: "Transcribing", tone: "progress", phase: "analyze" },
  tracking_faces: { label: "Tracking faces", tone: "progress", phase: "analyze" },
  selecting_clips: { label: "Choosing clips", tone: "progress", phase: "generate" },
  rendering: { label: "Rendering", tone: "progress", phase: "finalize" },
  completed: { label: "Completed", tone: "success", phase: null },
  failed: { label: "Failed", tone: "destructive", phase: null },
  cancelled: { label: "Stopped", tone: "neutral", phase: null },
};

const FINAL: ReadonlySet<string> = new Set<JobState>(["completed", "failed", "cancelled"]);

// A state this front end does not know yet is still shown, as its own name.
const known = (state: string) => (Object.hasOwn(DISPLAY, state) ? DISPLAY[state as DisplayState] : null);

export const isFinal = (state: string) => FINAL.has(state);
export const stateLabel = (state: string) => known(state)?.label ?? state.replaceAll("_", " ");
export const stateTone = (state: string): Tone => known(state)?.tone ?? "progress";
export const statePhase = (state: string): Phase | null => known(state)?.phase ?? null;

export function displayState(state: JobState, fetching: boolean): DisplayState {
  return fetching ? "fetching" : state;
}

// The running states in the order the engine goes through them: all but the first and the last three.
const RUN_ORDER: readonly JobState[] = JOB_STATES.slice(1, -3);

// With no expected run time the download is taken as a quarter of the whole.
const FETCH_SHARE_UNKNOWN = 0.25;

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

function ownRunFraction(job: JobSummary): number {
  if (typeof job.progress === "number") return job.progress;
  const at = RUN_ORDER.indexOf(job.state);
  return at < 0 ? 0 : at / RUN_ORDER.length;
}

/**
 * The job's progress from 0 to 1, or null when nothing can be said yet. The
 * download takes the part of the bar that its time takes of the expected total.
 */
export function jobProgress(
  job: JobSummary,
  downloadFraction: number | null | undefined,
  runFraction: number | null | undefined,
  now = Date.now(),
): number | null {
  if (job.state === "completed") return 1;
  if (job.state === "failed" || job.state === "cancelled") return 0;

  const fetchStartedAt = job.fetch_started_at_ms ?? null;
  const fetchMs = job.fetch_ms ?? null;
  const run = job.state === "queued" ? null : (runFraction ?? ownRunFraction(job));
  const expected = job.expected_run_ms && job.expected_run_ms > 0 ? job.expected_run_ms : null;

  if (fetchStartedAt === null) return run;

  if (fetchMs === null) {
    if (downloadFraction === null || downloadFraction === undefined) return null;
    const fraction = clamp01(downloadFraction);
    const fetchTime = now - fetchStartedAt;
    if (expected === null) return FETCH_SHARE_UNKNOWN * fraction;
    if (fraction === 0 || fetchTime <= 0) return 0;
    return fetchTime / (fetchTime / fraction + expected);
  }

  const share = expected === null ? FETCH_SHARE_UNKNOWN : fetchMs / (fetchMs + expected);
  return share + (1 - share) * clamp01(run ?? 0);
}

/** How many clips the engine was asked for. */
export function requestedClips(options: Pick<JobOptions, "clip_ranges" | "combine_clip_ranges" | "clip_length" | "clip_count">) {
  if (options.clip_ranges.length > 0) return options.combine_clip_ranges ? 1 : options.clip_ranges.length;
  return options.clip_length === "full" ? 1 : options.clip_count;
}
