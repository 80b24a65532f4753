// Filing an entry into a folder, and looking at or listening to an item.
import { useEffect, useState } from "react";
import { PlayableVideo } from "@/components/library-picture";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Label } from "@/components/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { libraryMediaProxy, listMediaFolders, moveLibraryMedia, previewAccountMedia } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { UNPLAYABLE_TEXT } from "@/lib/library-previews";
import { useAnswer } from "@/lib/use-answer";
import { takePlayerKey } from "@/lib/player-keys";
import type { MediaItem } from "./media-items";

// A Select item cannot carry the empty text.
const NO_FOLDER = "none";

export function MoveDialog({ item, onMoved, onClose }: { item: MediaItem; onMoved: () => void; onClose: () => void }) {
  const folders = useAnswer(() => listMediaFolders(), []);
  const [choice, setChoice] = useState(NO_FOLDER);
  const [moving, setMoving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const ready = folders.answer !== null;

  const move = () => {
    setMoving(true);
    setFailure(null);
    moveLibraryMedia(item, item.id, choice === NO_FOLDER ? null : choice).then(
      () => {
        onMoved();
        onClose();
      },
      (failed: unknown) => {
        setFailure(errorText(failed));
        setMoving(false);
      },
    );
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !moving && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Move to folder</DialogTitle>
          <DialogDescription>{item.name}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-2">
          <Label htmlFor="destination-folder">Destination folder</Label>
          <Select value={choice} onValueChange={setChoice} disabled={!ready || moving}>
            <SelectTrigger id="destination-folder" aria-label="Destination folder">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={NO_FOLDER}>No folder</SelectItem>
              {(folders.answer ?? []).map((folder) => (
                <SelectItem key={String(folder.id)} value={String(folder.id)}>
                  {String(folder.name)}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
        {(failure ?? folders.failure) && <ErrorText>{failure ?? folders.failure}</ErrorText>}
        <DialogFooter>
          <Button variant="outline" disabled={moving} onClick={onClose}>
            Cancel
          </Button>
          <Button disabled={!ready || moving} onClick={move}>
            {moving ? "Moving…" : "Move media"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** A clip plays from its own URL; a library entry is opened to the page first. */
function useSource(item: MediaItem) {
  const [source, setSource] = useState<{ url: string | null; failure: string | null }>({
    url: item.url,
    failure: null,
  });
  useEffect(() => {
    if (item.url) return;
    let live = true;
    previewAccountMedia(item.id, item.name).then(
      (url) => live && setSource({ url, failure: null }),
      (failed: unknown) => live && setSource({ url: null, failure: errorText(failed) }),
    );
    return () => {
      live = false;
    };
  }, [item]);
  return source;
}

export function PreviewDialog({ item, onClose }: { item: MediaItem; onClose: () => void }) {
  const { url, failure } = useSource(item);
  const [unplayable, setUnplayable] = useState(false);
  const fail = () => setUnplayable(true);
  let body;
  if (failure) body = <ErrorText>{failure}</ErrorText>;
  else if (!url) body = <p className="text-sm text-muted-foreground">Opening media…</p>;
  else if (unplayable) body = <ErrorText>{UNPLAYABLE_TEXT}</ErrorText>;
  else if (item.kind === "image")
    body = <img src={url} alt={item.name} className="max-h-[60vh] w-full object-contain" onError={fail} />;
  else if (item.kind === "audio")
    body = (
      <audio
        src={url}
        controls
        onKeyDownCapture={takePlayerKey}
        preload="metadata"
        className="w-full"
        aria-label={item.name}
        onError={fail}
      />
    );
  else
    body = (
      <PlayableVideo
        src={url}
        fallback={item.source === "upload" ? () => libraryMediaProxy(item.id) : null}
        controls
        playsInline
        preload="metadata"
        className="max-h-[60vh] w-full"
        aria-label={item.name}
        onUnplayable={fail}
      />
    );
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="sm:max-w-3xl">
        <DialogHeader>
          <DialogTitle className="truncate">{item.name}</DialogTitle>
          <DialogDescription>{item.kind === "image" ? "Image preview" : "Media playback"}</DialogDescription>
        </DialogHeader>
        {body}
      </DialogContent>
    </Dialog>
  );
}
