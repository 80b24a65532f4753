import { ArrowUpIcon, FileIcon, FolderIcon, HomeIcon } from "lucide-react";
import { type KeyboardEvent, useEffect, useState } from "react";
import { Alert, ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { errorText } from "@/lib/bridge/ipc";
import {
  checkChosen,
  type FolderListing,
  listFolder,
  type OpenDialogOptions,
  setPageChooser,
} from "@/lib/bridge/shell-facilities";
import { capitalise } from "@/lib/format";
import { useLatest } from "@/lib/use-answer";
import { complete, joinPath, matching, splitTyped, typedAfresh } from "./file-chooser-paths";

interface Request {
  options: OpenDialogOptions;
  answer: (paths: string[]) => void;
}

const asFolder = (path: string) => (path.endsWith("/") ? path : `${path}/`);

/**
 * The chooser the page shows where the program has no dialog of its own (the
 * page in a browser): a path field that completes names, and the folder's
 * contents as the program lists them. Mounted once; `openDialog` uses it.
 */
export function PageFileChooser() {
  const [request, setRequest] = useState<Request | null>(null);

  useEffect(() => {
    setPageChooser((options) => new Promise((answer) => setRequest({ options, answer })));
    return () => setPageChooser(null);
  }, []);

  if (!request) return null;
  const close = (paths: string[]) => {
    request.answer(paths);
    setRequest(null);
  };
  return <ChooserDialog options={request.options} onClose={close} />;
}

function ChooserDialog({ options, onClose }: { options: OpenDialogOptions; onClose: (paths: string[]) => void }) {
  const [typed, setTyped] = useState("");
  const [listing, setListing] = useState<FolderListing | null>(null);
  const [unlisted, setUnlisted] = useState<string | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [refusal, setRefusal] = useState<string | null>(null);
  const latest = useLatest();
  const { folder, prefix } = splitTyped(typed);
  const title = options.title ?? (options.directory ? "Choose a folder" : options.multiple ? "Choose files" : "Choose a file");

  // Opens where a native dialog would: the home folder, unless a path was typed while it was asked for.
  useEffect(() => {
    listFolder(null, options).then(
      (home) => setTyped((was) => was || asFolder(home.path)),
      (failure: unknown) => setUnlisted(capitalise(errorText(failure))),
    );
  }, [options]);

  useEffect(() => {
    if (!folder) return;
    latest(() => listFolder(folder, options)).then(
      (answer) => {
        setListing(answer);
        setUnlisted(null);
      },
      (failure: unknown) => {
        setListing(null);
        setUnlisted(capitalise(errorText(failure)));
      },
    );
  }, [folder, options, latest]);

  const shown = listing ? matching(listing.entries, prefix) : [];
  const choose = async (paths: string[]) => {
    try {
      onClose(await checkChosen(paths, options));
    } catch (failure) {
      setRefusal(capitalise(errorText(failure)));
    }
  };
  const chooseTyped = () => {
    if (options.directory) return choose([prefix ? typed : folder]);
    return choose(options.multiple && selected.length > 0 ? selected : [typed]);
  };
  const pickFile = (path: string) => {
    setRefusal(null);
    if (!options.multiple) return setTyped(path);
    setSelected((was) => (was.includes(path) ? was.filter((other) => other !== path) : [...was, path]));
  };
  const keys = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Tab" && listing) {
      const completed = complete(typed, listing.entries);
      if (completed === typed) return;
      event.preventDefault();
      setTyped(completed);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const named = shown.find((entry) => entry.name === prefix);
      if (named?.folder && !options.directory) setTyped(asFolder(joinPath(folder, named.name)));
      else void chooseTyped();
    }
  };
  const filters = (options.filters ?? []).map((filter) => `${filter.name} (${filter.extensions.map((e) => `.${e}`).join(" ")})`);

  return (
    <Dialog open onOpenChange={(open) => !open && onClose([])}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>
            Type a path (Tab completes it) or open the folders below.
            {filters.length > 0 && !options.directory && ` Showing ${filters.join(", ")}.`}
          </DialogDescription>
        </DialogHeader>
        <div className="flex gap-2">
          <Input
            aria-label="Path"
            className="min-w-0 flex-1 font-mono"
            value={typed}
            spellCheck={false}
            autoComplete="off"
            onChange={(event) => {
              setTyped(typedAfresh(event.target.value));
              setRefusal(null);
            }}
            onKeyDown={keys}
          />
          <Button
            variant="outline"
            size="icon"
            aria-label="Up one folder"
            disabled={!listing?.parent}
            onClick={() => listing?.parent && setTyped(asFolder(listing.parent))}
          >
            <ArrowUpIcon />
          </Button>
          <Button
            variant="outline"
            size="icon"
            aria-label="Home folder"
            disabled={!listing}
            onClick={() => listing && setTyped(asFolder(listing.home))}
          >
            <HomeIcon />
          </Button>
        </div>
        {!folder && typed && <p className="text-sm text-muted-foreground">Type a full path, starting with /.</p>}
        {unlisted && folder && <ErrorText>{unlisted}</ErrorText>}
        <ul aria-label={`In ${listing?.path ?? "the folder"}`} className="h-72 overflow-y-auto rounded-md border p-1">
          {shown.map((entry) => {
            const path = joinPath(listing?.path ?? folder, entry.name);
            const picked = selected.includes(path) || (!options.multiple && typed === path);
            return (
              <li key={entry.name}>
                <button
                  type="button"
                  aria-pressed={entry.folder ? undefined : picked}
                  className="flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-left text-sm hover:bg-accent aria-pressed:bg-accent"
                  onClick={() => (entry.folder ? setTyped(asFolder(path)) : pickFile(path))}
                  onDoubleClick={() => !entry.folder && choose([path])}
                >
                  {entry.folder ? (
                    <FolderIcon aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
                  ) : (
                    <FileIcon aria-hidden="true" className="size-4 shrink-0 text-muted-foreground" />
                  )}
                  <span className="truncate">{entry.name}</span>
                </button>
              </li>
            );
          })}
          {listing && shown.length === 0 && (
            <li className="px-2 py-1.5 text-sm text-muted-foreground">
              {prefix ? `Nothing here starts with “${prefix}”.` : `Nothing here to choose.`}
            </li>
          )}
        </ul>
        {refusal && (
          <Alert tone="destructive">
            <ErrorText>{refusal}</ErrorText>
          </Alert>
        )}
        <DialogFooter>
          <Button variant="outline" onClick={() => onClose([])}>
            Cancel
          </Button>
          <Button onClick={() => void chooseTyped()} disabled={!typed}>
            {options.directory
              ? "Choose this folder"
              : options.multiple && selected.length > 0
                ? `Choose ${selected.length} ${selected.length === 1 ? "file" : "files"}`
                : "Choose"}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
