import { ErrorText } from "@/components/ui/alert";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Progress } from "@/components/ui/progress";
import { Spinner } from "@/components/ui/spinner";
import { takePlayerKey } from "@/lib/player-keys";
import { useEditor, useSnapshot } from "../kit/EditorContext";

/** The preview render of the clip as it stands, with its progress and failure. */
export function ExactPreviewDialog() {
  const { store } = useEditor();
  const { exactPreviewShown, exactPreview, exactPreviewFailure, busy, renderProgress } = useSnapshot();
  return (
    <Dialog open={exactPreviewShown} onOpenChange={(open) => open || store.closeExactPreview()}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>Exact preview</DialogTitle>
          <DialogDescription>
            Rendered at half size from the clip as it stands — the sound, the transitions and the b-roll as the finished clip will
            have them.
          </DialogDescription>
        </DialogHeader>
        {busy === "previewing" && (
          <div className="flex items-center gap-3">
            <Spinner />
            <Progress value={renderProgress ?? 0} label="How far the preview has got" />
          </div>
        )}
        {exactPreviewFailure && <ErrorText>{exactPreviewFailure}</ErrorText>}
        {exactPreview && (
          <video
            className="max-h-[60vh] w-full rounded-md bg-black"
            src={exactPreview.url}
            controls
            onKeyDownCapture={takePlayerKey}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
