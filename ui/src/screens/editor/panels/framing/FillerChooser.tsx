// The video below a layout's panes: which of the clip's videos plays there, from where, or a new one uploaded.
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { errorText } from "@/lib/bridge/ipc";
import { CommandButton } from "../../kit/CommandButton";
import { useEditor, useSnapshot } from "../../kit/EditorContext";
import type { EditCommand } from "../../model/change";
import { formatTimecode } from "../../model/timecode";
import { heldNow } from "../../session/held-now";
import { RangeField } from "../../kit/RangeField";

/** `withLayout`: the layout that comes with the video, in one undo step. */
export function FillerChooser({ withLayout }: { withLayout?: string }) {
  const { store, platform } = useEditor();
  const snapshot = useSnapshot();
  const { view } = snapshot;
  const filler = withLayout ? null : view.frame.filler;
  const [choosing, setChoosing] = useState(false);
  const [fetching, setFetching] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const held = heldNow(snapshot);
  const videos = view.media.filter((media) => media.kind === "video" && media.state !== "missing");

  const put = (path: string) => {
    const edit: EditCommand = { kind: "filler", filler: { path, fromMs: 0 } };
    store.run(
      withLayout
        ? { kind: "batch", commands: [{ kind: "layout", layout: withLayout }, edit], describing: "putting a video below" }
        : edit,
    );
    setChoosing(false);
  };

  const upload = async () => {
    setFetching(true);
    setFailure(null);
    try {
      const picked = await platform.pickMedia("video");
      if (picked) put(picked.path);
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setFetching(false);
    }
  };

  if (filler && !choosing) {
    const length = filler.durationMs ?? 0;
    return (
      <div className="flex flex-col gap-2" aria-label="The video below" role="group">
        <p className="truncate text-sm">{filler.name}</p>
        <RangeField
          label="Start from"
          value={Math.min(filler.fromMs, length)}
          min={0}
          max={length}
          step={100}
          shown={formatTimecode(filler.fromMs, null)}
          disabled={held !== null || length === 0}
          onChange={(fromMs) => store.run({ kind: "filler", filler: { path: filler.path, fromMs } }, "filler-from")}
        />
        <div className="flex flex-wrap gap-2">
          <Button size="sm" variant="outline" disabled={held !== null} onClick={() => setChoosing(true)}>
            Another video
          </Button>
          <CommandButton command="framing.filler.remove" size="sm" variant="outline">
            Take it away
          </CommandButton>
        </div>
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-2" aria-label="The video below" role="group">
      {videos.length === 0 ? (
        <p className="text-xs text-muted-foreground">This clip has no videos yet. Upload one.</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {videos.map((media) => (
            <li key={media.path}>
              <Button
                size="sm"
                variant="ghost"
                className="w-full justify-start truncate"
                disabled={held !== null || media.state !== "ready"}
                onClick={() => put(media.path)}
              >
                {media.state === "ready" ? media.name : `${media.name} · Preparing…`}
              </Button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex flex-wrap gap-2">
        <Button size="sm" variant="outline" disabled={held !== null || fetching} onClick={() => void upload()}>
          {fetching ? "Fetching…" : "Upload a video"}
        </Button>
        {choosing && (
          <Button size="sm" variant="ghost" onClick={() => setChoosing(false)}>
            Cancel
          </Button>
        )}
      </div>
      {failure && <p className="text-xs text-destructive">{failure}</p>}
    </div>
  );
}
