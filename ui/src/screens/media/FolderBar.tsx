// The places of the media screen: all media, the library's folders and every
// project as a fixed folder; and the dialog that makes, renames or deletes a folder.
import { FolderIcon, FolderPlusIcon, PencilIcon, Trash2Icon } from "lucide-react";
import { useState } from "react";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { deleteMediaFolder, saveMediaFolder } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { FOLDER_NAME_LIMIT, type MediaFolder } from "./media-items";

export type FolderAsk = { kind: "create" } | { kind: "rename"; folder: MediaFolder } | { kind: "delete"; folder: MediaFolder };

function PlaceButton({ name, selected, onSelect }: { name: string; selected: boolean; onSelect: () => void }) {
  return (
    <Button
      variant={selected ? "secondary" : "ghost"}
      size="sm"
      aria-pressed={selected}
      title={name}
      className="max-w-56 justify-start"
      onClick={onSelect}
    >
      <FolderIcon />
      <span className="truncate">{name}</span>
    </Button>
  );
}

export function FolderBar({
  folders,
  projects,
  selected,
  failure,
  onSelect,
  onAsk,
}: {
  folders: MediaFolder[];
  projects: MediaFolder[];
  /** The empty text for "All media", a folder's id or a project's id. */
  selected: string;
  failure: string | null;
  onSelect: (place: string) => void;
  onAsk: (ask: FolderAsk) => void;
}) {
  const folder = folders.find((known) => known.id === selected) ?? null;
  return (
    <section aria-label="Folders" className="mb-5 rounded-lg border p-3">
      <div className="mb-2 flex flex-wrap items-center gap-2">
        <h2 className="mr-auto text-sm font-semibold">Folders</h2>
        <Button size="sm" variant="outline" onClick={() => onAsk({ kind: "create" })}>
          <FolderPlusIcon />
          New folder
        </Button>
        {folder && (
          <>
            <Button size="sm" variant="outline" onClick={() => onAsk({ kind: "rename", folder })}>
              <PencilIcon />
              Rename folder
            </Button>
            <Button size="sm" variant="outline" onClick={() => onAsk({ kind: "delete", folder })}>
              <Trash2Icon />
              Delete folder
            </Button>
          </>
        )}
      </div>
      <div className="flex flex-wrap gap-1">
        <PlaceButton name="All media" selected={selected === ""} onSelect={() => onSelect("")} />
        {[...folders, ...projects].map((place) => (
          <PlaceButton key={place.id} name={place.name} selected={selected === place.id} onSelect={() => onSelect(place.id)} />
        ))}
      </div>
      {failure && <ErrorText className="mt-2">{failure}</ErrorText>}
    </section>
  );
}

const ORGANIZE_TEXT = "Organize your media without moving or copying the files.";
const DELETE_TEXT = "Your media files will remain in All media. Only the folder is removed.";

function dialogTitle(ask: FolderAsk): string {
  if (ask.kind === "create") return "Create folder";
  if (ask.kind === "rename") return "Rename folder";
  return `Delete “${ask.folder.name}”?`;
}

/** Closes itself on success; a failure stays in the dialog, and reaches the bar when it is cancelled. */
export function FolderDialog({
  ask,
  onDone,
  onCancel,
}: {
  ask: FolderAsk;
  onDone: (deleted: boolean) => void;
  onCancel: (failure: string | null) => void;
}) {
  const [name, setName] = useState(ask.kind === "rename" ? ask.folder.name : "");
  const [saving, setSaving] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const deleting = ask.kind === "delete";
  const ready = !saving && (deleting || name.trim() !== "");

  const submit = () => {
    if (!ready) return;
    setSaving(true);
    setFailure(null);
    const done =
      ask.kind === "delete"
        ? deleteMediaFolder(ask.folder.id)
        : saveMediaFolder(name.trim(), ask.kind === "rename" ? ask.folder.id : null);
    done.then(
      () => onDone(deleting),
      (failed: unknown) => {
        setFailure(errorText(failed));
        setSaving(false);
      },
    );
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onCancel(failure)}>
      <DialogContent
        showCloseButton={!saving}
        onEscapeKeyDown={(event) => saving && event.preventDefault()}
        onInteractOutside={(event) => saving && event.preventDefault()}
      >
        <DialogHeader>
          <DialogTitle>{dialogTitle(ask)}</DialogTitle>
          <DialogDescription>{deleting ? DELETE_TEXT : ORGANIZE_TEXT}</DialogDescription>
        </DialogHeader>
        {!deleting && (
          <div className="grid gap-2">
            <Label htmlFor="folder-name">Folder name</Label>
            <Input
              id="folder-name"
              autoFocus
              value={name}
              maxLength={FOLDER_NAME_LIMIT}
              onChange={(event) => setName(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  submit();
                }
              }}
            />
          </div>
        )}
        {failure && <ErrorText>{failure}</ErrorText>}
        <DialogFooter>
          <Button variant="outline" disabled={saving} onClick={() => onCancel(failure)}>
            Cancel
          </Button>
          <Button variant={deleting ? "destructive" : "default"} disabled={!ready} onClick={submit}>
            {saving ? "Saving…" : deleting ? "Delete folder" : "Save folder"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
