// Files as the clip editor lists them: the project's own media, and what the
// file dialog offers for each kind.
import type { FileFilter } from "@/lib/bridge/shell-facilities";
import type { ProjectMedia } from "@/lib/bridge/contract.gen";
import { toAssetUrl } from "@/lib/bridge/ipc";
import { entrySheet } from "@/lib/library-previews";
import type { MediaEntry } from "../model/document";

export type MediaKind = "image" | "video" | "audio";

/** A project medium as the document lists it, once it is ready to be placed. */
export type EditorMedia = Omit<MediaEntry, "state" | "failure" | "peaks"> & {
  state: "ready";
  failure: null;
  peaks: number[];
};

const addressOf = (path: string | null | undefined) => (path ? toAssetUrl(path) : null);

export function toEditorMedia(media: ProjectMedia): EditorMedia {
  return {
    id: media.id,
    kind: media.kind,
    name: media.name,
    path: media.path,
    state: "ready",
    failure: null,
    sourceUrl: media.source_url ?? null,
    url: toAssetUrl(media.path),
    proxyUrl: addressOf(media.proxy_path),
    thumbnailsUrl: addressOf(media.thumbnails_path),
    thumbnailColumns: media.thumbnail_columns ?? null,
    thumbnailRows: media.thumbnail_rows ?? null,
    durationMs: media.duration_ms ?? null,
    width: media.width ?? null,
    height: media.height ?? null,
    frameRate: media.frame_rate ?? null,
    videoCodec: media.video_codec ?? null,
    audioCodec: media.audio_codec ?? null,
    audioChannels: media.audio_channels ?? null,
    audioSampleRate: media.audio_sample_rate ?? null,
    sizeBytes: media.size_bytes ?? null,
    peaks: media.peaks,
    beatsMs: media.beats_ms,
    hasAudio: media.audio_codec != null,
  };
}

/** A library entry as the editor lists it before it is brought into the project. */
export function libraryMedia(asset: Record<string, unknown>): EditorMedia {
  const number = (value: unknown) => (typeof value === "number" ? value : null);
  // The sheet's address is asked of the program when the entry is shown.
  const sheet = entrySheet(asset);
  return {
    ...toEditorMedia({
      id: String(asset.id),
      kind: String(asset.kind),
      name: String(asset.name),
      path: "",
      peaks: [],
      beats_ms: [],
    }),
    url: null,
    durationMs: number(asset.durationMs),
    width: number(asset.width),
    height: number(asset.height),
    sizeBytes: number(asset.sizeBytes),
    thumbnailColumns: sheet?.columns ?? null,
    thumbnailRows: sheet?.rows ?? null,
  };
}

const FILTERS: Record<MediaKind, FileFilter> = {
  image: { name: "Images", extensions: ["jpg", "jpeg", "png", "webp"] },
  video: { name: "Video", extensions: ["mp4", "mov", "m4v", "webm", "mkv"] },
  audio: { name: "Audio", extensions: ["mp3", "m4a", "wav", "aac", "ogg"] },
};

export const mediaFileFilter = (kind: MediaKind): FileFilter => FILTERS[kind];
