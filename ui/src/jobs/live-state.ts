// The live job state gathered from the job events for every screen.
import { countWithNoun } from "@/lib/format";
import type { JobDownload, JobPreview, JobProgress, JobSilent, JobState, Project, QueueStatus } from "@/lib/bridge/types";
import { NO_REASON } from "@/lib/job-display";

export interface Live {
  progress: number | null;
  provisional: boolean;
}

export interface LiveState {
  /** Raised whenever the projects may have changed; screens reload on it. */
  revision: number;
  queue: QueueStatus;
  live: Record<string, Live>;
  preview: Record<string, JobPreview>;
  downloading: Record<string, number | null>;
  /** When a running engine was last heard, for each project whose engine has gone silent since. */
  silentSince: Record<string, number>;
  /** The last job state seen for each project. */
  states: Record<string, JobState>;
  alerting: ReadonlySet<string>;
}

export type LiveAction =
  | { type: "revise" }
  | { type: "queue"; queue: QueueStatus }
  | { type: "job:progress"; payload: JobProgress }
  | { type: "job:preview"; payload: JobPreview }
  | { type: "job:download"; payload: JobDownload }
  /** `at`: when the event arrived, in ms since the epoch. */
  | { type: "job:silent"; payload: JobSilent; at: number }
  | { type: "job:finished"; project: Project }
  | { type: "alert"; id: string; on: boolean };

export const initialLiveState: LiveState = {
  revision: 0,
  queue: { running: null, waiting: [] },
  live: {},
  preview: {},
  downloading: {},
  silentSince: {},
  states: {},
  alerting: new Set(),
};

function without<T>(map: Record<string, T>, id: string): Record<string, T> {
  if (!(id in map)) return map;
  const rest = { ...map };
  delete rest[id];
  return rest;
}

export function liveReducer(state: LiveState, action: LiveAction): LiveState {
  switch (action.type) {
    case "revise":
      return { ...state, revision: state.revision + 1 };
    case "queue":
      return { ...state, queue: action.queue };
    case "job:progress": {
      const { project_id: id, state: jobState, progress, provisional } = action.payload;
      const changed = state.states[id] !== jobState;
      return {
        ...state,
        live: { ...state.live, [id]: { progress, provisional } },
        downloading: without(state.downloading, id),
        silentSince: without(state.silentSince, id),
        states: changed ? { ...state.states, [id]: jobState } : state.states,
        revision: changed ? state.revision + 1 : state.revision,
      };
    }
    case "job:preview":
      return { ...state, preview: { ...state.preview, [action.payload.project_id]: action.payload } };
    case "job:silent": {
      const { project_id: id, silent_ms } = action.payload;
      return { ...state, silentSince: { ...state.silentSince, [id]: action.at - silent_ms } };
    }
    case "job:download": {
      const { project_id: id, fraction } = action.payload;
      const first = !(id in state.downloading);
      return {
        ...state,
        downloading: { ...state.downloading, [id]: fraction ?? null },
        revision: first ? state.revision + 1 : state.revision,
      };
    }
    case "job:finished": {
      const id = action.project.id;
      const alerting = new Set(state.alerting);
      alerting.delete(id);
      return {
        ...state,
        alerting,
        preview: without(state.preview, id),
        live: without(state.live, id),
        downloading: without(state.downloading, id),
        silentSince: without(state.silentSince, id),
        states: without(state.states, id),
        revision: state.revision + 1,
      };
    }
    case "alert": {
      const alerting = new Set(state.alerting);
      if (action.on) alerting.add(action.id);
      else alerting.delete(action.id);
      return { ...state, alerting };
    }
  }
}

export interface FinishedToast {
  kind: "success" | "error";
  title: string;
  description: string;
}

/** The toast for a job's end, only when the user asked to be told of it. */
export function finishedToast(project: Project, alerting: ReadonlySet<string>): FinishedToast | null {
  if (!alerting.has(project.id)) return null;
  if (project.job.state === "completed") {
    const clips = new Set(project.clips.map((clip) => clip.rank)).size;
    return { kind: "success", title: `${project.name} is ready`, description: `${countWithNoun(clips, "clip")} to review.` };
  }
  return { kind: "error", title: `${project.name} did not finish`, description: project.job.failure_reason ?? NO_REASON };
}
