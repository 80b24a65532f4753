import { FileVideoIcon, LinkIcon, LibraryIcon, XIcon } from "lucide-react";
import type { ReactNode } from "react";
import { DropArea } from "@/components/drop-area";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import type { OpenDialogOptions } from "@/lib/bridge/shell-facilities";
import { VIDEO_FORMATS_NOTE } from "@/lib/media-formats";
import { cn } from "@/lib/utils";
import { fileName } from "./source-files";

export type SourceTab = "file" | "link" | "library";

function SourceChoice({
  icon,
  title,
  line,
  active,
  onPick,
}: {
  icon: ReactNode;
  title: string;
  line: string;
  active: boolean;
  onPick?: () => void;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      disabled={!onPick}
      onClick={onPick}
      className={cn(
        "flex flex-1 items-center gap-3 rounded-md border px-3 py-2 text-left text-sm disabled:opacity-50 [&_svg]:size-5",
        active && "border-primary bg-accent",
      )}
    >
      {icon}
      <span>
        <span className="block font-medium">{title}</span>
        <span className="block text-xs text-muted-foreground">{line}</span>
      </span>
    </button>
  );
}

/** Where a recording comes from: files on this machine, a video link or a video of the media library. */
export function SourceTabs({ tab, onTab }: { tab: SourceTab; onTab: (tab: SourceTab) => void }) {
  return (
    <div className="flex flex-col gap-2 sm:flex-row">
      <SourceChoice
        icon={<FileVideoIcon />}
        title="Upload a file"
        line="From your device"
        active={tab === "file"}
        onPick={() => onTab("file")}
      />
      <SourceChoice
        icon={<LinkIcon />}
        title="Import from link"
        line="YouTube, Vimeo, etc."
        active={tab === "link"}
        onPick={() => onTab("link")}
      />
      <SourceChoice
        icon={<LibraryIcon />}
        title="Import from media"
        line="Your existing assets"
        active={tab === "library"}
        onPick={() => onTab("library")}
      />
    </div>
  );
}

const SEVERAL_NOTE = `${VIDEO_FORMATS_NOTE}\nChoose several to process them all with these settings.`;

export function FileSource({
  paths,
  errors,
  inspecting,
  dialog,
  onChoose,
  onDropped,
  onRemove,
  note = SEVERAL_NOTE,
}: {
  /** What can be chosen, under the button. */
  note?: string;
  paths: string[];
  errors: string[];
  /** While the picked files are inspected they stay as picked. */
  inspecting: boolean;
  /** What the chooser asks for; a drop is checked the same way. */
  dialog: OpenDialogOptions;
  onChoose: () => void;
  onDropped: (paths: string[]) => void;
  onRemove: (index: number) => void;
}) {
  return (
    <DropArea
      label="Drop a video here"
      options={dialog}
      onDropped={onDropped}
      onChoose={onChoose}
      className="space-y-4 rounded-lg border border-dashed p-6 text-center"
    >
      <div>
        <p className="text-lg font-semibold">
          Upload your <span className="text-[color-mix(in_oklab,var(--chart-1),black_20%)] dark:text-chart-1">video file</span>
        </p>
        <p className="text-sm text-muted-foreground">Choose a video from your device, or drop it here, to get started.</p>
      </div>
      <Button onClick={onChoose}>Choose a file</Button>
      <p className="text-xs whitespace-pre-line text-muted-foreground">{note}</p>
      {paths.length > 0 && (
        <ul className="space-y-1 text-left text-sm">
          {paths.map((path, index) => {
            const name = fileName(path);
            return (
              <li key={path} className="flex items-center justify-between gap-2 rounded-md bg-muted px-3 py-1.5">
                <span className="truncate" title={path}>
                  {name}
                </span>
                <Button
                  size="icon-sm"
                  variant="ghost"
                  aria-label={`Take ${name} off the list`}
                  disabled={inspecting}
                  onClick={() => onRemove(index)}
                >
                  <XIcon />
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {errors.length > 0 && <ErrorText>{errors.join(" ")}</ErrorText>}
    </DropArea>
  );
}
