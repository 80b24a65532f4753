// The live job state of every screen: the job events, the queue, the revision
// that tells screens to ask again, and the library digest asked for on it.
import {
  createContext,
  type ReactNode,
  useCallback,
  useContext,
  useEffect,
  useEffectEvent,
  useMemo,
  useReducer,
  useState,
} from "react";
import { toast } from "sonner";
import { jobQueue, libraryDigest } from "@/lib/bridge/commands";
import { errorText, listenEvent } from "@/lib/bridge/ipc";
import type { JobDownload, JobPreview, JobProgress, JobSilent, LibraryDigest, Project, QueueStatus } from "@/lib/bridge/types";
import { useLatest } from "@/lib/use-answer";
import { useNavigate } from "@/navigation/navigation";
import { finishedToast, initialLiveState, liveReducer, type LiveState } from "./live-state";

/** How many recent projects the digest brings. */
const RECENT = 5;

export interface JobsActions {
  /** Tells every screen that the projects or the queue may have changed; the queue and the digest are asked for again. */
  revise: () => void;
  /** The user asked, or no longer asks, to be told when this project's job ends. */
  alert: (id: string, on: boolean) => void;
  /** A screen's failure to read the library, or null once it reads it again. */
  reportLibraryFailure: (text: string | null) => void;
}

interface Jobs {
  state: LiveState;
  digest: LibraryDigest | null;
  libraryFailure: string | null;
  actions: JobsActions;
}

const JobsContext = createContext<Jobs | null>(null);

export function JobsProvider({ children }: { children: ReactNode }) {
  const navigate = useNavigate();
  const [state, dispatch] = useReducer(liveReducer, initialLiveState);
  const [digest, setDigest] = useState<LibraryDigest | null>(null);
  const [libraryFailure, setLibraryFailure] = useState<string | null>(null);
  const latestDigest = useLatest();

  const refreshQueue = useCallback(() => {
    jobQueue().then(
      (queue) => dispatch({ type: "queue", queue }),
      () => undefined,
    );
  }, []);

  const finished = useEffectEvent((project: Project) => {
    const notice = finishedToast(project, state.alerting);
    if (notice) {
      toast[notice.kind](notice.title, {
        description: notice.description,
        action: { label: "Open", onClick: () => navigate({ name: "project", id: project.id }) },
      });
    }
    dispatch({ type: "job:finished", project });
  });

  useEffect(() => {
    const subscriptions = [
      listenEvent<QueueStatus>("queue:changed", ({ payload }) => dispatch({ type: "queue", queue: payload })),
      listenEvent<JobProgress>("job:progress", ({ payload }) => dispatch({ type: "job:progress", payload })),
      listenEvent<JobPreview>("job:preview", ({ payload }) => dispatch({ type: "job:preview", payload })),
      listenEvent<JobDownload>("job:download", ({ payload }) => dispatch({ type: "job:download", payload })),
      listenEvent<JobSilent>("job:silent", ({ payload }) => dispatch({ type: "job:silent", payload, at: Date.now() })),
      listenEvent<Project>("job:finished", ({ payload }) => finished(payload)),
      // A running job's record changed beyond its progress: screens read it again.
      listenEvent<Project>("project:changed", () => dispatch({ type: "revise" })),
    ];
    return () => {
      for (const subscription of subscriptions) {
        subscription.then((unlisten) => unlisten()).catch(() => undefined);
      }
    };
  }, []);

  useEffect(() => {
    latestDigest(() => libraryDigest(RECENT)).then(
      (answer) => {
        setDigest(answer);
        setLibraryFailure(null);
      },
      (failure) => setLibraryFailure(errorText(failure)),
    );
    refreshQueue();
  }, [state.revision, latestDigest, refreshQueue]);

  const actions = useMemo<JobsActions>(
    () => ({
      revise: () => dispatch({ type: "revise" }),
      alert: (id, on) => dispatch({ type: "alert", id, on }),
      reportLibraryFailure: setLibraryFailure,
    }),
    [],
  );

  const jobs = useMemo(() => ({ state, digest, libraryFailure, actions }), [state, digest, libraryFailure, actions]);
  return <JobsContext.Provider value={jobs}>{children}</JobsContext.Provider>;
}

function useJobs(): Jobs {
  const jobs = useContext(JobsContext);
  if (!jobs) throw new Error("The live job state was read outside a JobsProvider.");
  return jobs;
}

/** Raised whenever the projects may have changed; what depends on them asks again. */
export const useRevision = () => useJobs().state.revision;
export const useQueue = () => useJobs().state.queue;
/** Download fractions by project id, while a project's link is being downloaded. */
export const useDownloads = () => useJobs().state.downloading;
export const useJobsActions = () => useJobs().actions;

/** The library digest (null until it answers) and the last failure to read the library. */
export function useLibrary() {
  const { digest, libraryFailure } = useJobs();
  return { digest, failure: libraryFailure };
}

/** What is live of one project's job. */
export function useJobLive(id: string) {
  const { state, actions } = useJobs();
  return {
    live: state.live[id],
    preview: state.preview[id],
    /** The project's source is being downloaded (it has a download entry). */
    fetching: id in state.downloading,
    downloadFraction: state.downloading[id] ?? null,
    /** When the running engine was last heard, while it has gone silent; else null. */
    silentSince: state.silentSince[id] ?? null,
    /** The user asked to be told when the job ends. */
    alerting: state.alerting.has(id),
    setAlerting: (on: boolean) => actions.alert(id, on),
  };
}
