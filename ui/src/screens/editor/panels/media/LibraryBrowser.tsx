// The media library inside the Media panel: a search over the library, each entry added to the project.
import { useCallback, useState } from "react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { useLibraryThumbnail } from "@/lib/library-previews";
import { type LoadPage, usePager } from "@/lib/use-pager";
import { useEditor } from "../../kit/EditorContext";
import type { EditorMedia } from "../../host/media";
import { libraryDetail } from "./media-rules";
import { MediumPicture, sheetOf } from "./MediumPicture";

type LibraryPage = { next_cursor: string | null; assets: EditorMedia[] };

interface LibraryBrowserProps {
  /** Entries already added while the panel has been open. */
  added: ReadonlySet<string>;
  disabled: boolean;
  onAdd: (entry: EditorMedia) => void;
}

/** The entry's thumbnail where the program made one at import, its kind's icon otherwise. */
function EntryPicture({ entry }: { entry: EditorMedia }) {
  const sheet = sheetOf(entry);
  return <MediumPicture kind={entry.kind} url={useLibraryThumbnail(entry.id, sheet)} sheet={sheet} />;
}

export function LibraryBrowser(props: LibraryBrowserProps) {
  const [open, setOpen] = useState(false);
  if (!open)
    return (
      <Button variant="outline" size="sm" className="self-start" onClick={() => setOpen(true)}>
        From your library
      </Button>
    );
  return <OpenBrowser {...props} />;
}

function OpenBrowser({ added, disabled, onAdd }: LibraryBrowserProps) {
  const { platform } = useEditor();
  const load = useCallback<LoadPage<LibraryPage>>((cursor, query) => platform.listLibrary({ cursor, query }), [platform]);
  const { items, query, setQuery, failure, canLoadMore, sentinel } = usePager<EditorMedia, LibraryPage>(load);
  if (failure) return <p className="text-xs text-destructive">{failure}</p>;
  const shown = items?.filter((entry) => !added.has(entry.id)) ?? null;

  return (
    <div className="flex flex-col gap-2">
      <p className="text-xs font-medium">From your library</p>
      <Input
        aria-label="Search your library"
        placeholder="Search your library…"
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {shown === null ? (
        <p className="text-xs text-muted-foreground">Reading your library…</p>
      ) : shown.length === 0 && !canLoadMore ? (
        <p className="text-xs text-muted-foreground">
          {query === ""
            ? "Your library has nothing to add yet. Anything uploaded on the Media screen turns up here."
            : "Nothing in your library matches that."}
        </p>
      ) : (
        <ul aria-label="Your library" className="flex max-h-72 flex-col gap-1 overflow-y-auto">
          {shown.map((entry) => (
            <li key={entry.id} aria-label={entry.name} className="flex items-center gap-2 rounded-md border p-1">
              <EntryPicture entry={entry} />
              <div className="flex min-w-0 flex-1 flex-col">
                <span className="truncate text-sm">{entry.name}</span>
                <span className="truncate text-xs text-muted-foreground">{libraryDetail(entry)}</span>
              </div>
              <Button variant="outline" size="sm" disabled={disabled} onClick={() => onAdd(entry)}>
                Add
              </Button>
            </li>
          ))}
          {canLoadMore && <li ref={sentinel} aria-hidden="true" className="h-4" />}
        </ul>
      )}
    </div>
  );
}
