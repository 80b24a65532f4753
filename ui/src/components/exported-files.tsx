import { CopyIcon, DownloadIcon, FolderOpenIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { revealPath } from "@/lib/bridge/commands";
import { errorText, toAssetUrl } from "@/lib/bridge/ipc";
import { type Facilities, shellFacilities } from "@/lib/bridge/shell-facilities";
import { cn } from "@/lib/utils";

/** The address that saves `path` through the browser, under its own name. */
export const downloadAddress = (path: string) => `${toAssetUrl(path)}?download=1`;

export const fileName = (path: string) => path.split("/").pop() || path;

/** The folder that holds `path`. */
export const folderOf = (path: string) => path.slice(0, Math.max(path.lastIndexOf("/"), 1));

/** What the program can do for the page: null until it has said. */
export function useFacilities(): Facilities | null {
  const [facilities, setFacilities] = useState<Facilities | null>(null);
  useEffect(() => {
    let current = true;
    shellFacilities().then(
      (answer) => current && setFacilities(answer),
      () => current && setFacilities({ window: false, page_chooses: false, page_asks: false }),
    );
    return () => {
      current = false;
    };
  }, []);
  return facilities;
}

/** Copies `path` to the clipboard and says whether it worked. */
export async function copyPath(path: string) {
  try {
    await navigator.clipboard.writeText(path);
    toast.success("The path is copied.");
  } catch {
    toast.error("The path could not be copied. Select it and copy it by hand.");
  }
}

/** A file as a link that downloads it. */
export function DownloadLink({ path, className, children }: { path: string; className?: string; children?: string }) {
  return (
    <a
      href={downloadAddress(path)}
      download={fileName(path)}
      className={cn("inline-flex min-w-0 items-center gap-1.5 underline underline-offset-2 hover:text-primary", className)}
    >
      <DownloadIcon aria-hidden="true" className="size-4 shrink-0" />
      <span className="truncate">{children ?? fileName(path)}</span>
    </a>
  );
}

/**
 * The folder that exported files went to: its path to copy, and shown by the
 * desktop's file manager in the window. A page in a browser, or a window whose
 * file manager failed, downloads the files through the links listed with it.
 */
export function ExportedFolder({ folder, className }: { folder: string; className?: string }) {
  const facilities = useFacilities();
  const [unshown, setUnshown] = useState<string | null>(null);
  const show = () =>
    revealPath(folder).then(
      () => setUnshown(null),
      (failure: unknown) => setUnshown(`The folder could not be shown (${errorText(failure)}). Copy its path or download the files.`),
    );
  return (
    <div className={cn("space-y-2 text-sm", className)}>
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" size="sm" onClick={() => void copyPath(folder)}>
          <CopyIcon /> Copy the path
        </Button>
        {facilities?.window && (
          <Button variant="outline" size="sm" onClick={() => void show()}>
            <FolderOpenIcon /> Show the folder
          </Button>
        )}
      </div>
      {unshown && (
        <p role="note" className="text-muted-foreground">
          {unshown}
        </p>
      )}
    </div>
  );
}
