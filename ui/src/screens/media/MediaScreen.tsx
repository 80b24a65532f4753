// The media library: files on this computer in folders and favourites, and
// every project's rendered clips as a fixed folder.
import { FilmIcon, UploadIcon } from "lucide-react";
import { useCallback, useState } from "react";
import { toast } from "sonner";
import { Page, PageHeader } from "@/components/page";
import { Alert, AlertTitle, ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { SearchBox } from "@/components/ui/search-box";
import { Skeleton } from "@/components/ui/skeleton";
import { type View, ViewToggle } from "@/components/view-toggle";
import { useRevision } from "@/jobs/JobsProvider";
import {
  favoriteLibraryMedia,
  getProject,
  listAccountMedia,
  listMediaFolders,
  listProjectsPage,
  offlineRemoveLibraryMedia,
} from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import { openDialog } from "@/lib/bridge/shell-facilities";
import { DropArea } from "@/components/drop-area";
import type { JsonObject } from "@/lib/bridge/types";
import { useAnswer } from "@/lib/use-answer";
import { usePager } from "@/lib/use-pager";
import { cn } from "@/lib/utils";
import { useNavigate } from "@/navigation/navigation";
import { type FolderAsk, FolderBar, FolderDialog } from "./FolderBar";
import { MediaCard, MediaRow, type ItemActions } from "./MediaItemView";
import { MoveDialog, PreviewDialog } from "./MediaDialogs";
import {
  clipsMatching,
  emptyPanel,
  IMPORT_FILTER,
  importEachFile,
  itemFromClip,
  itemFromEntry,
  MEDIA_TABS,
  type MediaFolder,
  type MediaItem,
  type MediaTab,
} from "./media-items";

const REMOVE_TEXT =
  "Only the entry goes. The file stays where you imported it from, and projects made from it keep working while it is there. Import it again to bring it back.";

const IMPORT_DIALOG = { multiple: true, filters: [IMPORT_FILTER] };

const ALL_PROJECTS = { tab: "all", query: "", sort: "name", page: 0, per_page: 1000, with_clips: true } as const;

/** Every project as a fixed folder, read again whenever projects change. */
function useProjectFolders(): MediaFolder[] {
  const revision = useRevision();
  const { answer } = useAnswer(
    () =>
      listProjectsPage(ALL_PROJECTS).then(
        (page) => page.projects.map((project) => ({ id: project.id, name: project.name })),
        (failure: unknown) => {
          toast.error(errorText(failure));
          throw failure;
        },
      ),
    [revision],
  );
  return answer ?? [];
}

/** The clips of the chosen project as items; none while no project is chosen. */
function useProjectClips(projectId: string | null) {
  const revision = useRevision();
  return useAnswer(async () => {
    if (!projectId) return null;
    const project = await getProject(projectId);
    return project.clips.map((clip) => itemFromClip(project, clip));
  }, [projectId, revision]);
}

export function MediaScreen() {
  const navigate = useNavigate();
  const [selected, setSelected] = useState("");
  const [tab, setTab] = useState<MediaTab>("all");
  const [view, setView] = useState<View>("grid");
  const [moving, setMoving] = useState<MediaItem | null>(null);
  const [previewing, setPreviewing] = useState<MediaItem | null>(null);
  const [removing, setRemoving] = useState<MediaItem | null>(null);
  const [asking, setAsking] = useState<FolderAsk | null>(null);
  const [barFailure, setBarFailure] = useState<string | null>(null);
  const [folderReads, setFolderReads] = useState(0);

  const folderList = useAnswer(
    () => listMediaFolders().then((folders) => folders.map((f) => ({ id: String(f.id), name: String(f.name) }))),
    [folderReads],
  );
  const folders = folderList.answer ?? [];
  const projects = useProjectFolders();
  const projectId = projects.some((project) => project.id === selected) ? selected : null;
  const clips = useProjectClips(projectId);

  const load = useCallback(
    (cursor: string | null, query: string) =>
      listAccountMedia({ purpose: "timeline", cursor, query, folder: selected || null, filter: tab }),
    [selected, tab],
  );
  const {
    items: entries,
    failure: pageFailure,
    canLoadMore,
    query,
    setQuery,
    reload,
    sentinel,
  } = usePager<JsonObject, Awaited<ReturnType<typeof listAccountMedia>>>(load, { enabled: !projectId });

  const failure = projectId ? clips.failure : pageFailure;
  const items: MediaItem[] | null = projectId
    ? clips.answer && clipsMatching(clips.answer, query)
    : entries && entries.map(itemFromEntry);

  const afterward = (done: Promise<unknown>) => done.then(reload, (failed: unknown) => toast.error(errorText(failed)));
  const actions: ItemActions = {
    open: setPreviewing,
    favourite: (item) => afterward(favoriteLibraryMedia(item.id, !item.favourite)),
    move: setMoving,
    remove: setRemoving,
    openProject: (id) => navigate({ name: "project", id }),
  };

  const importPaths = async (paths: string[]) => {
    if (paths.length === 0) return;
    const left = await importEachFile(paths);
    reload();
    if (left) toast.error(left);
  };
  const importLocal = async () => {
    const paths = await openDialog(IMPORT_DIALOG).catch((failed: unknown) => {
      toast.error(errorText(failed));
      return [];
    });
    await importPaths(paths);
  };

  const openAsk = (ask: FolderAsk) => {
    setBarFailure(null);
    setAsking(ask);
  };
  const folderDone = (deleted: boolean) => {
    setAsking(null);
    if (deleted) setSelected("");
    setFolderReads((count) => count + 1);
  };

  const empty = emptyPanel(query);
  const Item = view === "grid" ? MediaCard : MediaRow;

  return (
    <Page>
      <PageHeader
        icon={<FilmIcon />}
        title="Media"
        description="Files on this computer, ready to use in any project."
        actions={
          <>
            <Button onClick={importLocal}>
              <UploadIcon />
              Import local media
            </Button>
            <ViewToggle view={view} onChange={setView} noun="media" />
          </>
        }
      />
      <FolderBar
        folders={folders}
        projects={projects}
        selected={selected}
        failure={asking ? null : (barFailure ?? folderList.failure)}
        onSelect={setSelected}
        onAsk={openAsk}
      />
      <div className="mb-4 flex flex-wrap items-center gap-3">
        <SearchBox label="Search your library" placeholder="Search your library…" value={query} onChange={setQuery} />
        {!projectId && (
          <div role="tablist" aria-label="Media filter" className="flex flex-wrap gap-2">
            {MEDIA_TABS.map((option) => (
              <button
                key={option.value}
                type="button"
                role="tab"
                aria-selected={tab === option.value}
                className={cn(
                  "rounded-full border px-3 py-1 text-sm",
                  tab === option.value ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
                )}
                onClick={() => setTab(option.value)}
              >
                {option.label}
              </button>
            ))}
          </div>
        )}
      </div>
      <DropArea
        label="Drop files here to import them"
        options={IMPORT_DIALOG}
        onDropped={(paths) => void importPaths(paths)}
        onChoose={() => void importLocal()}
        className="rounded-lg border border-transparent"
      >
        {failure ? (
          <Alert tone="destructive">
            <AlertTitle>Your library could not be read</AlertTitle>
            <ErrorText>{failure}</ErrorText>
          </Alert>
        ) : items === null ? (
          <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-4">
            {Array.from({ length: 6 }, (_, index) => (
              <Skeleton key={index} className="h-44" />
            ))}
          </div>
        ) : items.length === 0 ? (
          <div className="rounded-lg border border-dashed p-10 text-center">
            <h2 className="text-lg font-semibold">{empty.title}</h2>
            <p className="mt-1 text-sm text-muted-foreground">{empty.text}</p>
          </div>
        ) : (
          <div className={view === "grid" ? "grid gap-4 sm:grid-cols-2 xl:grid-cols-4" : "flex flex-col gap-2"}>
            {items.map((item) => (
              <Item key={item.id} item={item} actions={actions} />
            ))}
            {!projectId && canLoadMore && <div ref={sentinel} aria-hidden="true" />}
          </div>
        )}
      </DropArea>
      <p className="mt-6 text-sm text-muted-foreground">
        Clips you render on this machine are in a folder named after their project. Recordings you download stay with their
        project.
      </p>
      {asking && (
        <FolderDialog
          ask={asking}
          onDone={folderDone}
          onCancel={(failed) => {
            setAsking(null);
            setBarFailure(failed);
          }}
        />
      )}
      {moving && <MoveDialog item={moving} onMoved={reload} onClose={() => setMoving(null)} />}
      {previewing && <PreviewDialog item={previewing} onClose={() => setPreviewing(null)} />}
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title={`Remove “${removing?.name ?? ""}” from Media?`}
        text={REMOVE_TEXT}
        confirmLabel="Remove"
        onConfirm={() => removing && afterward(offlineRemoveLibraryMedia(removing.id))}
      />
    </Page>
  );
}
