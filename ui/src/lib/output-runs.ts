// Exports and renders that the program runs for the page. A page loaded again
// finds in the program's list those still running, and those that ended while it
// was away, and follows them to their end.
import { outputRuns } from "@/lib/bridge/commands";
import type { OutputRun } from "@/lib/bridge/types";

/** How often the list is read while a run that the page follows has not ended. */
export const OUTPUT_POLL_MS = 1000;

/** Said when the program no longer keeps a run the page was following. */
export const RUN_LOST = "QueskCut no longer knows how this ended. Look in the exports folder for its files.";

export interface RunAsked {
  kind: "export" | "render";
  /** The project; any when left out. */
  project?: string;
  /** The clip; null for an export of the whole project. */
  rank: number | null;
}

/** The runs this tab's page started and has not heard the end of, kept across its reloads. */
const AWAITED = "output-runs-awaited";
const AWAITED_KEPT = 20;

interface Awaited extends RunAsked {
  /** When the page asked for it: the run started at that time or after. */
  at: number;
}

const awaitedNow = (): Awaited[] => {
  try {
    const kept: unknown = JSON.parse(sessionStorage.getItem(AWAITED) ?? "[]");
    return Array.isArray(kept) ? (kept as Awaited[]) : [];
  } catch {
    return [];
  }
};
const keepAwaited = (marks: readonly Awaited[]) => sessionStorage.setItem(AWAITED, JSON.stringify(marks.slice(-AWAITED_KEPT)));
const sameAsk = (a: RunAsked, b: RunAsked) => a.kind === b.kind && a.project === b.project && a.rank === b.rank;
const askOf = (run: OutputRun): RunAsked => ({
  kind: run.kind === "render" ? "render" : "export",
  project: run.project,
  rank: run.rank ?? null,
});
const awaitedMark = (run: OutputRun, marks: readonly Awaited[]) =>
  marks.find((mark) => sameAsk(mark, askOf(run)) && run.started_at_ms >= mark.at);

/**
 * Runs `start`, a call that answers once its run has ended, noting meanwhile that this tab waits
 * for it: a page loaded again before the answer then takes the run up, even once it has ended.
 */
export async function awaitRun<T>(asked: RunAsked, start: () => Promise<T>): Promise<T> {
  const mark: Awaited = { ...asked, at: Date.now() };
  keepAwaited([...awaitedNow(), mark]);
  try {
    return await start();
  } finally {
    keepAwaited(awaitedNow().filter((each) => !(sameAsk(each, mark) && each.at === mark.at)));
  }
}

/** The run has been told of: an end it had is no longer taken up. */
export const runTold = (run: OutputRun) => {
  const mark = awaitedMark(run, awaitedNow());
  if (mark) keepAwaited(awaitedNow().filter((each) => !(sameAsk(each, mark) && each.at === mark.at)));
};

/**
 * Whether a page loaded again takes the run up: it is running, or it has ended and this tab was
 * waiting for it. The editor's exact previews are left out.
 */
export const takenUp = (run: OutputRun, marks: readonly Awaited[] = awaitedNow()) =>
  !run.preview && (run.ended_at_ms === 0 || awaitedMark(run, marks) !== undefined);

/** The latest run the page takes up of the first of `asks` that has one, of the program's list; null when none is, or the list cannot be read. */
export async function findTakenUp(...asks: RunAsked[]): Promise<OutputRun | null> {
  // The marks as the page loaded, before a notice of an end that was told takes its mark away.
  const marks = awaitedNow();
  const runs = await outputRuns().catch((): OutputRun[] => []);
  const taken = (asked: RunAsked) =>
    runs.find(
      (run) =>
        takenUp(run, marks) &&
        run.kind === asked.kind &&
        (asked.project === undefined || run.project === asked.project) &&
        (run.rank ?? null) === asked.rank,
    );
  for (const asked of asks) {
    const run = taken(asked);
    if (run) return run;
  }
  return null;
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

/**
 * The run `id` once it has ended, reading the list every second until then; rejects with the
 * sentence it failed with, with `RUN_LOST` when the program no longer keeps it, and stops
 * reading once `signal` is aborted.
 */
export async function runEnded(id: number, signal?: AbortSignal): Promise<OutputRun> {
  for (;;) {
    signal?.throwIfAborted();
    const run = (await outputRuns()).find((each) => each.id === id);
    if (!run) throw RUN_LOST;
    if (run.ended_at_ms !== 0) {
      if (run.failure) throw run.failure;
      return run;
    }
    await pause(OUTPUT_POLL_MS);
  }
}
