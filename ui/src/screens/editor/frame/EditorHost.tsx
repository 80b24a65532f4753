import { useEffect, useMemo, useState } from "react";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { withLoopbackAddresses } from "@/lib/asset-address";
import { clipSpec, openingProject, projectOpened, projectSource } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { ClipDocument } from "../model/document";
import { VideoEditor } from "./VideoEditor";
import { makeEditorPlatform } from "../host/desktop-platform";
import { chooseSourceUrl, type SourceState } from "../host/source";

interface Opened {
  document: ClipDocument;
  source: SourceState;
}

export interface EditorHostProps {
  projectId: string;
  rank: number;
  accountSync: boolean;
  accountName: string | null;
  onClose: () => void;
}

/**
 * Opens one clip (its document and a playable address of its recording), then
 * the editor on it. Drawn anew for each clip, so nothing of another clip's opening stays.
 */
export function EditorHost({ projectId, rank, accountSync, accountName, onClose }: EditorHostProps) {
  const [opened, setOpened] = useState<Opened | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let current = true;
    void openingProject(projectId).catch(() => undefined);
    Promise.all([clipSpec<ClipDocument>(projectId, rank), projectSource(projectId).then(chooseSourceUrl)]).then(
      ([document, source]) => {
        if (!current) return;
        setOpened({ document: withLoopbackAddresses(document), source });
        void projectOpened().catch(() => undefined);
      },
      (failed: unknown) => current && setFailure(errorText(failed)),
    );
    return () => {
      current = false;
    };
  }, [projectId, rank]);

  const source = opened?.source;
  const platform = useMemo(
    () =>
      source &&
      makeEditorPlatform({
        projectId,
        rank,
        accountSync,
        accountName,
        source,
        onClose,
      }),
    [projectId, rank, accountSync, accountName, source, onClose],
  );

  if (failure) {
    // A clip that cannot be opened must not strand the user on an empty screen.
    return (
      <Centred>
        <div role="alert" className="flex max-w-md flex-col items-center gap-3 text-center">
          <p className="font-medium text-foreground">This clip could not be opened.</p>
          <p>{failure}</p>
          <Button onClick={onClose}>Back to the project</Button>
        </div>
      </Centred>
    );
  }
  if (!opened || !platform) {
    return (
      <Centred>
        <Spinner />
        Opening the clip…
      </Centred>
    );
  }
  return <VideoEditor document={opened.document} platform={platform} />;
}

function Centred({ children }: { children: React.ReactNode }) {
  return <div className="flex h-svh items-center justify-center gap-2 text-sm text-muted-foreground">{children}</div>;
}
