import { useState } from "react";
import { DownloadLink } from "@/components/exported-files";
import { Button } from "@/components/ui/button";
import { Band } from "@/layout/Band";
import { PlaybackBand } from "@/layout/PlaybackBand";
import { useEditor, useSnapshot } from "../kit/EditorContext";
import { conflictText, MADE_ELSEWHERE, OUT_OF_DATE, preparingText, recoveryText } from "./frame-texts";

/** The lines under the header that report what the session needs the user to know. */
export function EditorBanners() {
  const { store } = useEditor();
  const snapshot = useSnapshot();
  const { document } = snapshot;
  const preparing: string | null = document.preparing;
  // Kept work is offered once, as the clip opens; its age is told from then.
  const [openedAt] = useState(Date.now);
  return (
    <div className="flex flex-col">
      <PlaybackBand />
      {snapshot.recovered && (
        <Band
          tone="warning"
          text={recoveryText(snapshot.recovered, openedAt)}
          actions={
            <>
              <Button variant="outline" size="sm" onClick={() => store.discardUnsavedWork()}>
                Discard
              </Button>
              <Button size="sm" onClick={() => store.restoreUnsavedWork()}>
                Take them back
              </Button>
            </>
          }
        />
      )}
      {snapshot.save === "conflict" && (
        <Band
          tone="warning"
          text={conflictText(snapshot)}
          actions={
            <>
              <Button variant="outline" size="sm" onClick={() => void store.takeTheirs()}>
                Reload latest
              </Button>
              <Button size="sm" onClick={() => void store.keepMine()}>
                Keep my changes
              </Button>
            </>
          }
        />
      )}
      {preparing && <Band tone="muted" text={preparingText(preparing)} />}
      {!document.capabilities.rerenderable && <Band tone="muted" text={MADE_ELSEWHERE} />}
      {snapshot.needsRender && snapshot.save === "saved" && snapshot.busy !== "rendering" && (
        <Band tone="muted" text={OUT_OF_DATE} />
      )}
      {snapshot.renderFailure && <Band tone="destructive" text={snapshot.renderFailure} />}
      {snapshot.exportFailure && <Band tone="destructive" text={snapshot.exportFailure} />}
      {snapshot.exported && (
        <Band tone="muted" text={snapshot.exported.note} actions={<DownloadLink path={snapshot.exported.path} />} />
      )}
    </div>
  );
}
