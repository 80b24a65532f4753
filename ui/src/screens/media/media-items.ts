// What the media screen shows: library entries and a project's clips as one
// kind of item, and the texts that describe them.
import type { Clip, Project } from "@/lib/bridge/contract.gen";
import { offlineImportLibrary } from "@/lib/bridge/commands";
import { errorText, toAssetUrl } from "@/lib/bridge/ipc";
import type { JsonObject } from "@/lib/bridge/types";
import { playedMs } from "@/lib/clip-length";
import { formatBytes, formatClock, formatMoment } from "@/lib/format";
import { VIDEO_EXTENSIONS } from "@/lib/media-formats";
import { entrySheet, type SheetLayout } from "@/lib/library-previews";

export type MediaKind = "video" | "image" | "audio";
export type MediaTab = "all" | "recent" | "favorites";

export const MEDIA_TABS: { value: MediaTab; label: string }[] = [
  { value: "all", label: "All media" },
  { value: "recent", label: "Recent" },
  { value: "favorites", label: "Favourites" },
];

/** The store's limit on a folder name, in characters. */
export const FOLDER_NAME_LIMIT = 120;

/** What the native open dialog offers for "Import local media". */
export const IMPORT_FILTER = { name: "Media", extensions: [...VIDEO_EXTENSIONS, "wav", "mp3", "png", "jpg", "webp"] };

export interface MediaItem {
  id: string;
  source: "upload" | "clip";
  kind: MediaKind;
  name: string;
  bytes: number;
  duration: number | null;
  created: string | null;
  favourite: boolean;
  thumbnailUrl: string | null;
  /** A library entry's thumbnail sheet, whose address the program gives on asking. */
  sheet: SheetLayout | null;
  url: string | null;
  project: { id: string; name: string } | null;
}

export interface MediaFolder {
  id: string;
  name: string;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);

function mediaKind(value: unknown): MediaKind {
  return value === "image" || value === "audio" ? value : "video";
}

/** An entry of the library as the list wrapper adapted it. */
export function itemFromEntry(entry: JsonObject): MediaItem {
  return {
    id: text(entry.id),
    source: "upload",
    kind: mediaKind(entry.kind),
    name: text(entry.name),
    bytes: count(entry.sizeBytes) ?? 0,
    duration: count(entry.durationMs),
    created: typeof entry.created_at === "string" ? entry.created_at : null,
    favourite: entry.favorited === true,
    thumbnailUrl: null,
    sheet: entrySheet(entry),
    url: null,
    project: null,
  };
}

/** A rendered clip of a project; its files change name only by the marks of its last render and edit. */
export function itemFromClip(project: Pick<Project, "id" | "name" | "created_at_ms">, clip: Clip): MediaItem {
  const version = `?v=${clip.rendered_at_ms ?? 0}-${clip.edited_at_ms ?? 0}`;
  return {
    id: [project.id, clip.rank, clip.aspect_ratio].join("-"),
    source: "clip",
    kind: "video",
    name: clip.title || `Clip ${clip.rank}`,
    bytes: 0,
    duration: playedMs(clip),
    created: new Date(clip.rendered_at_ms ?? project.created_at_ms).toISOString(),
    favourite: false,
    thumbnailUrl: clip.cover_path ? toAssetUrl(clip.cover_path) + version : null,
    sheet: null,
    url: toAssetUrl(clip.path) + version,
    project: { id: project.id, name: project.name },
  };
}

/** The clips whose name holds the trimmed query, in any case. */
export function clipsMatching(items: MediaItem[], query: string): MediaItem[] {
  const wanted = query.trim().toLowerCase();
  return wanted === "" ? items : items.filter((item) => item.name.toLowerCase().includes(wanted));
}

/** When it was made, in the reader's locale, and the size when there is one; a row adds the project. */
export function detailLine(item: MediaItem, withProject = false): string {
  const parts: string[] = [];
  if (item.created) parts.push(formatMoment(item.created));
  if (item.bytes > 0) parts.push(formatBytes(item.bytes));
  if (withProject && item.project) parts.push(item.project.name);
  return parts.join(" · ");
}

/** m:ss or h:mm:ss, shown only for a length above 0. */
export function durationBadge(duration: number | null): string | null {
  return duration !== null && duration > 0 ? formatClock(duration) : null;
}

export function emptyPanel(query: string): { title: string; text: string } {
  return query === ""
    ? {
        title: "Nothing in your library yet",
        text: 'Files you import with "Import local media" turn up here, ready to use in any project.',
      }
    : { title: "Nothing matches", text: "Try a different word." };
}

export function favouriteLabel(item: MediaItem): string {
  return item.favourite ? `Remove ${item.name} from favourites` : `Add ${item.name} to favourites`;
}

/**
 * Imports every chosen file, one after another so the library takes them in
 * order; the answer names the files left out and why, or is null when none was.
 */
export async function importEachFile(paths: string[]): Promise<string | null> {
  const left: string[] = [];
  for (const path of paths) {
    await offlineImportLibrary(path).catch((failed: unknown) => {
      // A lone file needs only the reason: the user just chose it.
      left.push(paths.length === 1 ? errorText(failed) : `\u201c${path.split(/[\\/]/).pop()}\u201d: ${errorText(failed)}`);
    });
  }
  if (left.length === 0) return null;
  if (paths.length === 1) return left[0];
  const imported = paths.length - left.length;
  return `${imported} of ${paths.length} files imported. Not imported: ${left.join(" ")}`;
}
