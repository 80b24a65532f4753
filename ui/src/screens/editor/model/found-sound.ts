// A stock sound, once fetched, laid under the clip as a new audio layer from the playhead.
import type { EditCommand } from "./change";
import type { SoundLayer } from "./document-layers";
import { layNewSoundLayer } from "./sound-layer";

export type SoundKind = "music" | "effect";

/** A sound of the stock library as the editor sees it. */
export interface FoundSound {
  id: string;
  title: string;
  preview: string;
  download: string;
  durationMs: number;
  credit: string;
}

/** What a layer needs of the fetched file. */
export interface FetchedSound {
  path: string;
  url: string;
  durationMs: number | null;
}

const FALLBACK_MS = 5000;

/** How long the sound plays: the fetched file's length, else the library's when above 0, else five seconds. */
export const foundSoundLength = (fetched: FetchedSound, sound: FoundSound) =>
  fetched.durationMs ?? (sound.durationMs > 0 ? sound.durationMs : FALLBACK_MS);

/** The new layer at the playhead, cut at the timeline's end, and the edit that lays it. */
export function foundSoundLayer(
  layers: readonly SoundLayer[],
  fetched: FetchedSound,
  sound: FoundSound,
  kind: SoundKind,
  { playheadMs, timelineEndMs }: { playheadMs: number; timelineEndMs: number },
): { edit: EditCommand; layer: SoundLayer } {
  const end = Math.min(playheadMs + foundSoundLength(fetched, sound), timelineEndMs);
  return layNewSoundLayer(layers, kind, fetched, { start: playheadMs, end });
}
