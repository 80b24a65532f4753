import {
  CircleStopIcon,
  CopyIcon,
  EllipsisIcon,
  ExternalLinkIcon,
  FolderOpenIcon,
  HardDriveIcon,
  RotateCcwIcon,
  Trash2Icon,
} from "lucide-react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";
import { useJobsActions } from "@/jobs/JobsProvider";
import { useCapabilities } from "@/lib/capabilities";
import { cancelJob, deleteProject, getProject, removeDownloadedSource, retryProject } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { alertDialog, confirmDialog, openUrl } from "@/lib/bridge/shell-facilities";
import type { Project } from "@/lib/bridge/types";
import { useNavigate } from "@/navigation/navigation";
import { deleteQuestion, isSourceGone } from "./project-view";
import { showInFolder } from "./show-file";
import { Tip } from "./Tip";

const REMOVE_TIP =
  "Frees the disk it takes. The clips and the link are kept, but editing a clip needs the video fetched again - which restarts the run.";

/** Runs a call whose failure the user is told of in an error notification. */
const telling = (call: () => Promise<unknown>) => call().catch((failure) => toast.error(errorText(failure)));

/** What can be done with the project: stop it, run it again, free its video, delete it, reach its original. */
export function ProjectActions({
  project,
  active,
  onChanged,
}: {
  project: Project;
  active: boolean;
  onChanged: (project: Project) => void;
}) {
  const navigate = useNavigate();
  const { revise } = useJobsActions();
  const { account_sync } = useCapabilities();
  const { id, source_url: link, source_path: sourcePath } = project;
  const gone = isSourceGone(project);
  const showable = Boolean(sourcePath) && !gone;

  const runAgain = () =>
    telling(async () => {
      await retryProject(id);
      onChanged(await getProject(id));
    });

  const removeVideo = () => removeDownloadedSource(id).then(onChanged, () => undefined);

  const remove = async () => {
    const confirmed = await confirmDialog(deleteQuestion(project, account_sync), {
      title: "Delete this project",
      kind: "warning",
      okLabel: "Delete",
    }).catch(() => false);
    if (!confirmed) return;
    try {
      await deleteProject(id);
    } catch (failure) {
      await alertDialog(errorText(failure), { kind: "error" }).catch(() => undefined);
      return;
    }
    revise();
    navigate({ name: "projects" });
  };

  const copyLink = (address: string) =>
    telling(async () => {
      await navigator.clipboard.writeText(address);
      toast.success("Link copied.");
    });

  return (
    <div className="flex flex-wrap items-center gap-2">
      {active && (
        <Button variant="outline" onClick={() => telling(() => cancelJob(id))}>
          <CircleStopIcon /> Stop
        </Button>
      )}
      {!active && project.job.state !== "completed" && (
        <Button variant="outline" onClick={runAgain}>
          <RotateCcwIcon /> {gone ? "Fetch and run again" : "Run again"}
        </Button>
      )}
      {!active && link && !gone && (
        <Tip text={REMOVE_TIP}>
          <Button variant="outline" onClick={removeVideo}>
            <HardDriveIcon /> Remove the video
          </Button>
        </Tip>
      )}
      {!active && (
        <Button variant="destructive" onClick={remove}>
          <Trash2Icon /> Delete
        </Button>
      )}
      {link && (
        <Button variant="ghost" onClick={() => telling(() => openUrl(link))}>
          <ExternalLinkIcon /> Open original
        </Button>
      )}
      {(link || showable) && (
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" aria-label="More for this project">
              <EllipsisIcon />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            {link && (
              <DropdownMenuItem onSelect={() => copyLink(link)}>
                <CopyIcon /> Copy the link to the original
              </DropdownMenuItem>
            )}
            {showable && (
              <DropdownMenuItem onSelect={() => void showInFolder(sourcePath)}>
                <FolderOpenIcon /> Show the video on this computer
              </DropdownMenuItem>
            )}
          </DropdownMenuContent>
        </DropdownMenu>
      )}
    </div>
  );
}
