import { toast } from "sonner";
import { copyPath } from "@/components/exported-files";
import { revealPath } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";

/**
 * Shows `path` in its folder through the desktop's file manager. When there is
 * none, the program's sentence says where the file is, and the path can be copied.
 */
export const showInFolder = (path: string) =>
  revealPath(path).catch((failure: unknown) =>
    toast.error(errorText(failure), { action: { label: "Copy the path", onClick: () => void copyPath(path) } }),
  );
