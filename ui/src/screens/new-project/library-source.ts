// Videos of the media library as sources of new projects.
import type { JsonObject } from "@/lib/bridge/types";
import { formatBytes } from "@/lib/format";
import { entrySheet, type SheetLayout } from "@/lib/library-previews";

export type LibraryFilter = "all" | "recent" | "favorites";
export type LibrarySort = "latest" | "oldest" | "name";

export const LIBRARY_FILTERS: { value: LibraryFilter; label: string; tip?: string }[] = [
  { value: "all", label: "Videos" },
  { value: "recent", label: "Recent", tip: "Added in the last 30 days" },
  { value: "favorites", label: "Favourites" },
];

export const LIBRARY_SORTS: { value: LibrarySort; label: string }[] = [
  { value: "latest", label: "Date added" },
  { value: "oldest", label: "Oldest first" },
  { value: "name", label: "Name" },
];

/** A library video as the picker holds it. */
export interface LibraryVideo {
  id: string;
  state: string;
  name: string;
  duration_ms: number | null;
  width: number | null;
  height: number | null;
  size_bytes: number | null;
  created_at: string | null;
  favorited: boolean;
  frame_rate: number | null;
  video_codec: string | null;
  sheet: SheetLayout | null;
}

const numberOr = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : null);
const textOr = (value: unknown) => (typeof value === "string" ? value : null);

/** An entry of the list wrapper's answer; a draft's copy is read the same way. */
export function libraryVideo(entry: JsonObject): LibraryVideo | null {
  if (typeof entry.id !== "string") return null;
  return {
    id: entry.id,
    state: textOr(entry.state) ?? "ready",
    name: textOr(entry.name) ?? "",
    duration_ms: numberOr(entry.duration_ms ?? entry.durationMs),
    width: numberOr(entry.width),
    height: numberOr(entry.height),
    size_bytes: numberOr(entry.size_bytes ?? entry.sizeBytes),
    created_at: textOr(entry.created_at),
    favorited: entry.favorited === true,
    frame_rate: numberOr(entry.frame_rate),
    video_codec: textOr(entry.video_codec),
    sheet: entrySheet(entry),
  };
}

/** Why a video cannot be chosen yet; none when it can. */
export function notReadyText(video: LibraryVideo): string | null {
  if (video.state === "fetching") return "Still downloading…";
  if (video.state === "preparing") return "Being prepared — choosable in a moment";
  return null;
}

export function emptyLibraryText(query: string, filter: LibraryFilter, folder: string): string {
  const typed = query.trim();
  if (typed !== "") return `Nothing in your library matches “${typed}”.`;
  if (filter === "all" && folder === "") {
    return "Nothing in your library yet. Add a video on the Media screen to use it in your projects.";
  }
  return "No videos in this filter yet.";
}

/** Picture size, frame rate, codec and size, as far as they are known. */
export function videoFacts(video: LibraryVideo): string {
  const parts: string[] = [];
  if (video.width !== null && video.height !== null) parts.push(`${video.width} × ${video.height}`);
  if (video.frame_rate !== null) parts.push(`${Math.round(video.frame_rate * 100) / 100} fps`);
  if (video.video_codec) parts.push(video.video_codec);
  if (video.size_bytes !== null && video.size_bytes > 0) parts.push(formatBytes(video.size_bytes));
  return parts.join(" · ");
}
