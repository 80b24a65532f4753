import { describe, expect, it } from "vitest";
import type { JobState, Project } from "@/lib/bridge/types";
import { clip, jobSummary, project } from "@/test/records";
import { finishedToast, initialLiveState, type LiveAction, liveReducer, type LiveState } from "./live-state";

const A = "0f8fad5b-d9cb-469f-a165-70867728950e";
const B = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

const progress = (state: JobState, id = A): LiveAction => ({
  type: "job:progress",
  payload: { project_id: id, state, progress: 0.1, provisional: false },
});
const download = (fraction: number | null, id = A): LiveAction => ({
  type: "job:download",
  payload: { project_id: id, downloaded: 10, total: null, fraction },
});

function ended(state: JobState, ranks: number[] = [], failure: string | null = null): Project {
  return project({
    id: A,
    name: "Talk",
    job: jobSummary({ state, failure_reason: failure, finished_at_ms: 1 }),
    clips: ranks.map((rank) => clip({ rank })),
  });
}

const run = (actions: LiveAction[], from: LiveState = initialLiveState) => actions.reduce(liveReducer, from);

describe("the revision", () => {
  it.each<[string, LiveAction[], number]>([
    ["twenty progress events in one state", Array.from({ length: 20 }, () => progress("transcribing")), 1],
    ["a change of state", [progress("transcribing"), progress("transcribing"), progress("rendering")], 2],
    ["the same state for two projects", [progress("transcribing"), progress("transcribing", B)], 2],
    ["download events of one project", [download(0.1), download(0.2), download(0.3)], 1],
    ["downloading again after progress", [download(0.1), progress("validating"), download(0.2)], 3],
    ["a queue change", [{ type: "queue", queue: { running: A, waiting: [B] } }], 0],
    ["a preview", [{ type: "job:preview", payload: { project_id: A, rank: 1, path: "/p.jpg" } }], 0],
    ["a job's end", [{ type: "job:finished", project: ended("completed") }], 1],
    [
      "a state seen again after the job's end",
      [progress("queued"), { type: "job:finished", project: ended("failed") }, progress("queued")],
      3,
    ],
  ])("%s", (_label, actions, revision) => {
    expect(run(actions).revision).toBe(revision);
  });
});

describe("the live maps", () => {
  it("keeps the last progress and drops the download once progress arrives", () => {
    const state = run([
      download(0.5),
      { type: "job:progress", payload: { project_id: A, state: "validating", progress: 0.2, provisional: true } },
    ]);
    expect(state.live[A]).toEqual({ progress: 0.2, provisional: true });
    expect(state.downloading).toEqual({});
  });

  it("clears everything of a project when its job ends, and only of that project", () => {
    const state = run([
      progress("rendering"),
      progress("rendering", B),
      download(0.4),
      { type: "job:preview", payload: { project_id: A, rank: 1, path: "/p.jpg" } },
      { type: "alert", id: A, on: true },
      { type: "job:silent", payload: { project_id: A, silent_ms: 120_000 }, at: 500_000 },
      { type: "job:finished", project: ended("completed", [1]) },
    ]);
    expect(state.live).toEqual({ [B]: { progress: 0.1, provisional: false } });
    expect(state.silentSince).toEqual({});
    expect(state.preview).toEqual({});
    expect(state.downloading).toEqual({});
    expect(state.alerting.has(A)).toBe(false);
  });

  it("keeps when a silent engine was last heard until its next progress, without asking screens again", () => {
    const silent = run([
      progress("transcribing"),
      { type: "job:silent", payload: { project_id: A, silent_ms: 120_000 }, at: 500_000 },
    ]);
    expect(silent.silentSince).toEqual({ [A]: 380_000 });
    expect(silent.revision).toBe(1);
    expect(run([progress("transcribing")], silent).silentSince).toEqual({});
  });

  it("takes the queue as the event gives it", () => {
    expect(run([{ type: "queue", queue: { running: A, waiting: [B] } }]).queue).toEqual({ running: A, waiting: [B] });
  });
});

describe("the toast at a job's end", () => {
  const alerted = new Set([A]);

  it.each<[string, Project, ReadonlySet<string>, ReturnType<typeof finishedToast>]>([
    ["a project nobody asked about", ended("completed", [1]), new Set(), null],
    [
      "a completed project counts distinct clip ranks",
      ended("completed", [1, 1, 2]),
      alerted,
      { kind: "success", title: "Talk is ready", description: "2 clips to review." },
    ],
    ["one clip", ended("completed", [3]), alerted, { kind: "success", title: "Talk is ready", description: "1 clip to review." }],
    [
      "a failed project with its reason",
      ended("failed", [], "The source could not be read."),
      alerted,
      { kind: "error", title: "Talk did not finish", description: "The source could not be read." },
    ],
    [
      "a cancelled project without a reason",
      ended("cancelled"),
      alerted,
      { kind: "error", title: "Talk did not finish", description: "The engine did not say why." },
    ],
  ])("%s", (_label, finished, alerting, toast) => {
    expect(finishedToast(finished, alerting)).toEqual(toast);
  });
});
