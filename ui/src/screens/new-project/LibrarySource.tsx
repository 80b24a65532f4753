// The library tab of a new project: the library's videos, filtered, searched,
// sorted and paged, one of them chosen, and a preview of the last one clicked.
import { FileVideoIcon } from "lucide-react";
import { useCallback, useState } from "react";
import { LibraryThumbnail, PlayableVideo } from "@/components/library-picture";
import { ErrorText } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { SearchBox } from "@/components/ui/search-box";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { type View, ViewToggle } from "@/components/view-toggle";
import { libraryMediaProxy, listAccountMedia, previewAccountMedia } from "@/lib/bridge/commands";
import { errorText } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";
import { formatClock } from "@/lib/format";
import { UNPLAYABLE_TEXT } from "@/lib/library-previews";
import { usePager } from "@/lib/use-pager";
import { cn } from "@/lib/utils";
import {
  emptyLibraryText,
  LIBRARY_FILTERS,
  LIBRARY_SORTS,
  type LibraryFilter,
  type LibrarySort,
  type LibraryVideo,
  libraryVideo,
  notReadyText,
  videoFacts,
} from "./library-source";

type Page = Awaited<ReturnType<typeof listAccountMedia>>;

const countOf = (page: Page | null, filter: LibraryFilter) => {
  const counts = page?.counts as JsonObject | undefined;
  const count = counts?.[filter];
  return typeof count === "number" ? count : 0;
};

function foldersOf(page: Page | null): { id: string; name: string }[] {
  const folders = Array.isArray(page?.folders) ? (page.folders as JsonObject[]) : [];
  return folders.flatMap((folder) => (typeof folder.id === "string" ? [{ id: folder.id, name: String(folder.name ?? "") }] : []));
}

function Preview({ video, chosen, onChoose }: { video: LibraryVideo | null; chosen: boolean; onChoose: () => void }) {
  const [player, setPlayer] = useState<{ id: string; url: string | null; failure: string | null } | null>(null);
  const unplayable = () => video && setPlayer({ id: video.id, url: null, failure: UNPLAYABLE_TEXT });
  if (!video) return <p className="text-sm text-muted-foreground">Choose a video to preview</p>;
  const shown = player?.id === video.id ? player : null;
  const load = () =>
    previewAccountMedia(video.id, video.name).then(
      (url) => setPlayer({ id: video.id, url, failure: null }),
      (failed: unknown) => setPlayer({ id: video.id, url: null, failure: errorText(failed) }),
    );
  return (
    <div className="space-y-2 text-left text-sm">
      <p className="truncate font-medium" title={video.name}>
        {video.name}
      </p>
      <p className="text-xs text-muted-foreground">{videoFacts(video)}</p>
      {video.created_at && (
        <p className="text-xs text-muted-foreground">Added {new Date(video.created_at).toLocaleDateString()}</p>
      )}
      {shown?.url ? (
        <PlayableVideo
          src={shown.url}
          fallback={() => libraryMediaProxy(video.id)}
          controls
          playsInline
          preload="metadata"
          className="w-full rounded-md"
          aria-label={video.name}
          onUnplayable={unplayable}
        />
      ) : (
        <Button size="sm" variant="outline" onClick={load}>
          Preview
        </Button>
      )}
      {shown?.failure && <ErrorText>{shown.failure}</ErrorText>}
      <Button size="sm" variant={chosen ? "secondary" : "default"} onClick={onChoose} disabled={chosen}>
        {chosen ? "Selected video" : "Select this video"}
      </Button>
    </div>
  );
}

export function LibrarySource({
  chosen,
  onChoose,
}: {
  chosen: LibraryVideo | null;
  onChoose: (video: LibraryVideo | null) => void;
}) {
  const [filter, setFilter] = useState<LibraryFilter>("all");
  const [folder, setFolder] = useState("");
  const [sort, setSort] = useState<LibrarySort>("latest");
  const [view, setView] = useState<View>("grid");
  const [looked, setLooked] = useState<LibraryVideo | null>(chosen);

  const load = useCallback(
    (cursor: string | null, query: string) => listAccountMedia({ purpose: "run", cursor, query, filter, folder, sort }),
    [filter, folder, sort],
  );
  const { items, page, query, setQuery, failure, canLoadMore, sentinel } = usePager<JsonObject, Page>(load);
  const videos = (items ?? []).flatMap((entry) => libraryVideo(entry) ?? []);
  const folders = foldersOf(page);
  const previewed = looked ?? chosen;

  const click = (video: LibraryVideo) => {
    setLooked(video);
    onChoose(chosen?.id === video.id ? null : video);
  };

  return (
    <div data-slot="library-source" className="space-y-3 rounded-lg border border-dashed p-4">
      <div role="tablist" aria-label="Library filter" className="flex flex-wrap gap-2">
        {LIBRARY_FILTERS.map((option) => (
          <button
            key={option.value}
            type="button"
            role="tab"
            title={option.tip}
            aria-selected={filter === option.value}
            className={cn(
              "rounded-full border px-3 py-1 text-sm",
              filter === option.value ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
            )}
            onClick={() => setFilter(option.value)}
          >
            {option.label} <span className="ml-1 tabular-nums opacity-80">{countOf(page, option.value)}</span>
          </button>
        ))}
      </div>
      <div className="text-sm">
        <p className="mb-1 font-medium">Folders</p>
        <div className="flex flex-wrap gap-1">
          <Button
            size="sm"
            variant={folder === "" ? "secondary" : "ghost"}
            aria-pressed={folder === ""}
            onClick={() => setFolder("")}
          >
            All videos
          </Button>
          {folders.map((option) => (
            <Button
              key={option.id}
              size="sm"
              variant={folder === option.id ? "secondary" : "ghost"}
              aria-pressed={folder === option.id}
              title={option.name}
              onClick={() => setFolder(option.id)}
            >
              <span className="max-w-40 truncate">{option.name}</span>
            </Button>
          ))}
        </div>
        {folders.length === 0 && <p className="text-xs text-muted-foreground">Create folders on the Media screen.</p>}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchBox label="Search videos…" placeholder="Search videos…" value={query} onChange={setQuery} />
        <Select value={sort} onValueChange={(value) => setSort(value as LibrarySort)}>
          <SelectTrigger aria-label="Sort">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {LIBRARY_SORTS.map((option) => (
              <SelectItem key={option.value} value={option.value}>
                {option.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
        <ViewToggle view={view} onChange={setView} />
      </div>
      <div className="grid gap-3 md:grid-cols-[1fr_14rem]">
        <div>
          {failure ? (
            <ErrorText>{failure}</ErrorText>
          ) : items !== null && videos.length === 0 ? (
            <p className="text-sm text-muted-foreground">{emptyLibraryText(query, filter, folder)}</p>
          ) : (
            <ul className={view === "grid" ? "grid grid-cols-2 gap-2" : "flex flex-col gap-1"}>
              {videos.map((video) => {
                const waiting = notReadyText(video);
                return (
                  <li key={video.id}>
                    <button
                      type="button"
                      aria-pressed={chosen?.id === video.id}
                      disabled={waiting !== null}
                      title={video.name}
                      onClick={() => click(video)}
                      className={cn(
                        "flex w-full items-center gap-2 rounded-md border px-2 py-1.5 text-left text-sm disabled:opacity-50",
                        chosen?.id === video.id && "border-primary bg-accent",
                      )}
                    >
                      <span className="relative flex h-6 w-10 shrink-0 items-center justify-center overflow-hidden rounded bg-muted">
                        <LibraryThumbnail
                          id={video.id}
                          sheet={video.sheet}
                          fallback={<FileVideoIcon aria-hidden="true" className="size-4 text-muted-foreground" />}
                        />
                      </span>
                      <span className="min-w-0 flex-1 truncate">{video.name}</span>
                      <span className="text-xs text-muted-foreground tabular-nums">
                        {waiting ?? (video.duration_ms ? formatClock(video.duration_ms) : "")}
                      </span>
                    </button>
                  </li>
                );
              })}
              {canLoadMore && <li ref={sentinel} aria-hidden="true" />}
            </ul>
          )}
          <p className="mt-2 text-xs text-muted-foreground">
            Choose a recording from your library. Click it again to clear the selection.
          </p>
        </div>
        <aside aria-label="Video preview" className="space-y-3 rounded-md bg-muted p-3">
          <Preview
            video={previewed}
            chosen={previewed !== null && chosen?.id === previewed.id}
            onChoose={() => previewed && onChoose(previewed)}
          />
          <div className="text-xs text-muted-foreground">
            <p className="font-medium">Only video files are available</p>
            <p>Images and audio files are not supported here.</p>
          </div>
        </aside>
      </div>
    </div>
  );
}
