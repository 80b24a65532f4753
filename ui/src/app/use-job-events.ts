import { type Dispatch, type RefObject, useEffect } from "react";
import { toast } from "sonner";
import { listenEvent } from "@/lib/bridge/ipc";
import type { JobDownload, JobPreview, JobProgress, Project, QueueStatus } from "@/lib/bridge/types";
import { finishedToast, type RootAction } from "./root-state";

/** Listens to the five job events for as long as the root lives. */
export function useJobEvents(
  dispatch: Dispatch<RootAction>,
  alerting: RefObject<ReadonlySet<string>>,
  openProject: (id: string) => void,
) {
  useEffect(() => {
    const subscriptions = [
      listenEvent<QueueStatus>("queue:changed", ({ payload }) => dispatch({ type: "queue", queue: payload })),
      listenEvent<JobProgress>("job:progress", ({ payload }) => dispatch({ type: "job:progress", payload })),
      listenEvent<JobPreview>("job:preview", ({ payload }) => dispatch({ type: "job:preview", payload })),
      listenEvent<JobDownload>("job:download", ({ payload }) => dispatch({ type: "job:download", payload })),
      listenEvent<Project>("job:finished", ({ payload: project }) => {
        const notice = finishedToast(project, alerting.current);
        if (notice) {
          toast[notice.kind](notice.title, {
            description: notice.description,
            action: { label: "Open", onClick: () => openProject(project.id) },
          });
        }
        dispatch({ type: "job:finished", project });
      }),
    ];
    return () => {
      for (const subscription of subscriptions) {
        subscription.then((unlisten) => unlisten()).catch(() => undefined);
      }
    };
  }, [dispatch, alerting, openProject]);
}
