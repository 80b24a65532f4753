// The project's pictures and videos as the Media panel lists them, and the
// three things done with one: placing it on the timeline, laying it over the
// clip and pointing a missing one at another file.
import { formatBytes, formatDimensions, joinParts } from "@/lib/format";
import { DEFAULT_MOTION } from "../../model/motion";
import type { EditorMedia } from "../../host/media";
import { type EditCommand, mediaPaths } from "../../model/change";
import type { ClipDocument, MediaEntry, StartEnd } from "../../model/document";
import type { Overlay } from "../../model/document-layers";
import { layOverRange, mediumLengthMs, placeMedium } from "../../model/placing";

/** How often the list is read again while something in it is still arriving. */
export const ARRIVING_POLL_MS = 3000;

const PICTURE_KINDS = new Set(["image", "video"]);
const CORNER_SCALE = 0.16;

export type Medium = Pick<MediaEntry, "id" | "kind" | "name" | "path" | "url" | "durationMs">;

/** A new piece of the whole medium at the end of the timeline. */
export const placeAtEnd = (view: ClipDocument, medium: Medium): EditCommand => placeMedium(view, medium);

/** A medium laid over `range` of the clip: a still in the top right corner, a video over the whole frame. */
export function overlayOf(overlays: readonly Overlay[], medium: Medium, range: StartEnd): Overlay {
  const still = medium.kind === "image";
  return {
    id: `overlay-${overlays.length}`,
    kind: still ? "image" : "video",
    path: medium.path,
    url: medium.url,
    text: null,
    size: null,
    color: null,
    fromMs: 0,
    keepAudio: false,
    look: null,
    range,
    placement: still ? "corner" : "fill",
    area: null,
    corner: still ? "top_right" : null,
    scale: still ? CORNER_SCALE : null,
    opacity: 1,
    motion: DEFAULT_MOTION,
    crop: { x: 0.5, y: 0.5, zoom: 1 },
    framing: null,
  };
}

/** The medium over the clip from the playhead. */
export function layOver(
  overlays: readonly Overlay[],
  medium: Medium,
  playheadMs: number,
  clipLengthMs: number,
): { edit: EditCommand; overlay: Overlay } {
  const overlay = overlayOf(overlays, medium, layOverRange(playheadMs, mediumLengthMs(medium), clipLengthMs));
  return { edit: { kind: "overlays", overlays: [...overlays, overlay], describing: "laying it over the clip" }, overlay };
}

/** The clip's files with the one at `index` replaced; every piece using it follows. */
export function relink(view: ClipDocument, index: number, path: string): EditCommand {
  return { kind: "media", paths: mediaPaths(view).map((each, at) => (at === index ? path : each)), clips: null };
}

/** A missing file being pointed at the one picked, until the clip has taken the change. */
export interface Relinking {
  index: number;
  to: Pick<MediaEntry, "path" | "name" | "url">;
}

/**
 * The clip's files as the panel lists them: one being relinked shows as the file picked, prepared, rather than the
 * missing one the clip keeps showing until it has been read again.
 */
export function withRelinking(clipMedia: readonly MediaEntry[], relinking: Relinking | null): readonly MediaEntry[] {
  if (!relinking) return clipMedia;
  const { path, name, url } = relinking.to;
  return clipMedia.map((entry, index) =>
    index === relinking.index ? { ...entry, path, name, url, state: "preparing", failure: null } : entry,
  );
}

/** A medium as the panel lists it: with the sheet of frames its picture is taken from. */
export type ListedMedium = Medium & Pick<MediaEntry, "thumbnailsUrl" | "thumbnailColumns" | "thumbnailRows">;

export interface MediaRow {
  key: string;
  name: string;
  kind: string;
  state: MediaEntry["state"] | "fetching";
  failure: string | null;
  /** What can be placed or laid over, with its picture; null until it is ready. */
  medium: ListedMedium | null;
  /** Its place in the clip's files, when the clip uses it. */
  clipIndex: number | null;
}

/** A link being fetched into the project. */
export interface Fetching {
  url: string;
  title: string;
}

/**
 * The project's pictures and videos as listed, each in the state the clip knows it in; then the clip's
 * files the list lacks (missing or just added); then the links being fetched.
 */
export function mediaRows(listed: readonly EditorMedia[], clipMedia: readonly MediaEntry[], fetching: readonly Fetching[]) {
  const clipIndex = (path: string) => {
    const index = clipMedia.findIndex((entry) => entry.path === path);
    return index < 0 ? null : index;
  };
  const rowOf = (medium: ListedMedium, index: number | null): MediaRow => {
    const entry = index === null ? null : clipMedia[index];
    const state = entry?.state ?? "ready";
    return {
      key: medium.path,
      name: medium.name,
      kind: medium.kind,
      state,
      failure: entry?.failure ?? null,
      medium: state === "ready" ? medium : null,
      clipIndex: index,
    };
  };
  const pictures = listed.filter((medium) => PICTURE_KINDS.has(medium.kind));
  const listedPaths = new Set(pictures.map((medium) => medium.path));
  return [
    ...pictures.map((medium) => rowOf(medium, clipIndex(medium.path))),
    ...clipMedia.flatMap((entry, index) => (listedPaths.has(entry.path) ? [] : [rowOf(entry, index)])),
    ...fetching.map(({ url, title }): MediaRow => ({
      key: url,
      name: title,
      kind: "video",
      state: "fetching",
      failure: null,
      medium: null,
      clipIndex: null,
    })),
  ];
}

/** Whether anything listed is still being fetched or prepared, so that the list is read again. */
export const isArriving = (rows: readonly MediaRow[]) =>
  rows.some((row) => row.state === "fetching" || row.state === "preparing");

/** A library entry's length in whole seconds: "45s" under a minute, else "2m 5s". */
export function libraryDuration(ms: number): string {
  const seconds = Math.round(ms / 1000);
  return seconds < 60 ? `${seconds}s` : `${Math.floor(seconds / 60)}m ${seconds % 60}s`;
}

/** What the library browser says of an entry: its length, its picture size and its file size, as far as known. */
export function libraryDetail(entry: Pick<EditorMedia, "durationMs" | "width" | "height" | "sizeBytes">): string {
  return joinParts([
    entry.durationMs !== null && libraryDuration(entry.durationMs),
    entry.width !== null && entry.height !== null && formatDimensions(entry.width, entry.height),
    entry.sizeBytes !== null && formatBytes(entry.sizeBytes),
  ]);
}
