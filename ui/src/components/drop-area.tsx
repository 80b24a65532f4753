import { type DragEvent, type ReactNode, useState } from "react";
import { Button } from "@/components/ui/button";
import { ErrorText } from "@/components/ui/alert";
import { errorText } from "@/lib/bridge/ipc";
import { useFacilities } from "@/components/exported-files";
import { droppedFiles, type OpenDialogOptions } from "@/lib/bridge/shell-facilities";
import { cn } from "@/lib/utils";

export const BROWSER_DROP_TEXT = "A browser does not tell QueskCut where a dropped file is on this computer. Choose it instead.";

/**
 * Whether a drag may bring files: a browser names dragged files "Files"; the
 * window's WebKit hands a file manager's drag on as the files' addresses.
 */
const carriesFiles = (event: DragEvent, inWindow: boolean) => {
  const { types } = event.dataTransfer;
  return types.includes("Files") || (inWindow && types.includes("text/uri-list"));
};

/**
 * A place files can be dropped on. In the program's window the dropped files'
 * paths are taken, after the checks a chooser's answer passes; in a browser,
 * which keeps a dropped file's place from the page, it says so and offers the chooser.
 */
export function DropArea({
  label,
  options,
  onDropped,
  onChoose,
  className,
  children,
}: {
  label: string;
  options: OpenDialogOptions;
  onDropped: (paths: string[]) => void;
  onChoose: () => void;
  className?: string;
  children: ReactNode;
}) {
  const inWindow = useFacilities()?.window ?? false;
  const [over, setOver] = useState(false);
  const [note, setNote] = useState<{ text: string; choose: boolean } | null>(null);

  const dragOver = (event: DragEvent) => {
    if (!carriesFiles(event, inWindow)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    setOver(true);
  };
  const dragLeave = (event: DragEvent) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOver(false);
  };
  const drop = async (event: DragEvent) => {
    if (!carriesFiles(event, inWindow)) return;
    event.preventDefault();
    setOver(false);
    if (!inWindow) {
      setNote({ text: BROWSER_DROP_TEXT, choose: true });
      return;
    }
    try {
      const paths = await droppedFiles(options);
      setNote(null);
      onDropped(paths);
    } catch (failure) {
      setNote({ text: errorText(failure), choose: false });
    }
  };

  return (
    <div
      role="group"
      aria-label={label}
      data-slot="drop-area"
      data-over={over || undefined}
      className={cn(className, over && "border-primary bg-accent")}
      onDragOver={dragOver}
      onDragLeave={dragLeave}
      onDrop={(event) => void drop(event)}
    >
      {children}
      {note && (
        <div className="mt-3 flex flex-wrap items-center justify-center gap-2 text-sm">
          <ErrorText>{note.text}</ErrorText>
          {note.choose && (
            <Button
              variant="outline"
              size="sm"
              onClick={() => {
                setNote(null);
                onChoose();
              }}
            >
              Open the chooser
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
