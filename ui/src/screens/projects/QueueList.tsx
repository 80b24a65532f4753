import { ArrowDownIcon, ArrowUpIcon, XIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { CardSection } from "@/components/ui/card";
import { useJobsActions, useQueue, useRevision } from "@/jobs/JobsProvider";
import { cancelJob, queuedProjects, reorderQueue } from "@/lib/bridge/commands";
import { countWithNoun } from "@/lib/format";
import { useAnswer } from "@/lib/use-answer";
import { useNavigate } from "@/navigation/navigation";

/** The waiting ids with `id` moved one place by `step`; null when it cannot move. */
function movedInQueue(waiting: readonly string[], id: string, step: -1 | 1): string[] | null {
  const from = waiting.indexOf(id);
  const to = from + step;
  if (from < 0 || to < 0 || to >= waiting.length) return null;
  const order = [...waiting];
  [order[from], order[to]] = [order[to], order[from]];
  return order;
}

/** The projects waiting for the worker, which the user can move or take out. */
export function QueueList() {
  const navigate = useNavigate();
  const queue = useQueue();
  const revision = useRevision();
  const { revise } = useJobsActions();
  // A failed question keeps the rows shown before.
  const rows = useAnswer(queuedProjects, [queue, revision]).answer ?? [];

  const move = async (id: string, step: -1 | 1) => {
    const order = movedInQueue(queue.waiting, id, step);
    if (!order) return;
    try {
      await reorderQueue(order);
    } catch {
      return;
    }
    revise();
  };

  const takeOut = async (id: string) => {
    await cancelJob(id).catch(() => undefined);
    revise();
  };

  if (rows.length === 0) return null;
  return (
    <CardSection data-slot="queue-list" aria-labelledby="queue-heading" className="mb-6 p-4">
      <h2 id="queue-heading" className="mb-3 text-sm font-semibold">
        {countWithNoun(rows.length, "project")} waiting · one runs at a time
      </h2>
      <ol className="divide-y">
        {rows.map((row, at) => (
          <li key={row.id} className="flex items-center gap-3 py-2 text-sm">
            <span className="w-6 text-right text-muted-foreground tabular-nums">{at + 1}</span>
            <button
              type="button"
              className="min-w-0 flex-1 truncate text-left hover:underline"
              onClick={() => navigate({ name: "project", id: row.id })}
            >
              {row.name}
            </button>
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={`Run ${row.name} sooner`}
              disabled={at === 0}
              onClick={() => move(row.id, -1)}
            >
              <ArrowUpIcon />
            </Button>
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={`Run ${row.name} later`}
              disabled={at === rows.length - 1}
              onClick={() => move(row.id, 1)}
            >
              <ArrowDownIcon />
            </Button>
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={`Take ${row.name} out of the queue`}
              onClick={() => takeOut(row.id)}
            >
              <XIcon />
            </Button>
          </li>
        ))}
      </ol>
    </CardSection>
  );
}
