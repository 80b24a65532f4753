// Small readers the view's parts share: rounding, ranges, file names and placeholder media.
import type { MediaEntry, StartEnd } from "./document";

export const rounded = Math.round;
export const range = (start: number, end: number): StartEnd => ({ start, end });
export const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function placeholder(path: string, index: number): MediaEntry {
  return {
    id: `media-${index}`,
    kind: "video",
    name: fileName(path),
    state: "preparing",
    failure: null,
    sourceUrl: null,
    path,
    url: null,
    proxyUrl: null,
    thumbnailsUrl: null,
    thumbnailColumns: null,
    thumbnailRows: null,
    durationMs: null,
    width: null,
    height: null,
    frameRate: null,
    videoCodec: null,
    audioCodec: null,
    audioChannels: null,
    audioSampleRate: null,
    sizeBytes: null,
    hasAudio: true,
    peaks: [],
    beatsMs: [],
  };
}
