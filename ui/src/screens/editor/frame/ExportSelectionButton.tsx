// The header's export of the In to Out range, with its progress.
import { DownloadIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Progress } from "@/components/ui/progress";
import { Spinner } from "@/components/ui/spinner";
import { useSnapshot } from "../kit/EditorContext";
import { useCommands } from "../kit/commands-context";
import { entriesFor } from "../commands/registry";
import { EXPORT_SELECTION, exportButtonLabel } from "../commands/selection";

export function ExportSelectionButton() {
  const { commands, context, run } = useCommands();
  const { busy, exportProgress } = useSnapshot();
  const [entry] = entriesFor(commands, [EXPORT_SELECTION], context());
  if (!entry) return null;
  const exporting = busy === "exporting";
  const label = exportButtonLabel(exporting, exportProgress);
  return (
    <div className="flex flex-col items-stretch gap-1">
      <Button
        variant="outline"
        size="sm"
        aria-label={label}
        disabled={entry.availability.state !== "available"}
        title={entry.reason ?? undefined}
        onClick={() => run(EXPORT_SELECTION)}
      >
        {exporting ? <Spinner /> : <DownloadIcon />}
        {label}
      </Button>
      {exporting && exportProgress !== null && (
        <Progress value={exportProgress} label="How far the export has got" className="h-1" />
      )}
    </div>
  );
}
