// Which address of the recording the editor plays: the file itself when this
// window can decode it and plays the sound the clips carry, else its proxy.
import type { ProjectSource } from "@/lib/bridge/contract.gen";
import { toAssetUrl } from "@/lib/bridge/ipc";

export const PLAYABLE_PROBE_MS = 4000;

export interface SourceState {
  url: string;
  unplayable: boolean;
}

/**
 * Loads the address in a hidden, muted player: a first frame with a picture is
 * playable, an error is not, and a load still going after the allowance counts
 * as playable so a slow disk does not hide the recording.
 */
export function isPlayable(address: string): Promise<boolean> {
  return new Promise((resolve) => {
    const video = document.createElement("video");
    video.muted = true;
    video.preload = "auto";
    const finish = (playable: boolean) => {
      window.clearTimeout(timer);
      video.onloadeddata = null;
      video.onerror = null;
      // Dropping the source releases the file.
      video.removeAttribute("src");
      video.load();
      resolve(playable);
    };
    const timer = window.setTimeout(() => finish(true), PLAYABLE_PROBE_MS);
    video.onloadeddata = () => finish(video.videoWidth > 0);
    video.onerror = () => finish(false);
    video.src = address;
  });
}

export async function chooseSourceUrl(source: ProjectSource): Promise<SourceState> {
  const first = toAssetUrl(source.path);
  const proxy = source.proxy ? toAssetUrl(source.proxy) : null;
  // A player plays a recording's first sound track; the proxy carries the one the clips do.
  if (proxy && source.speech_off_first_track && (await isPlayable(proxy))) return { url: proxy, unplayable: false };
  // A recording that is not here is streamed from where it lives; nothing to probe.
  if (!source.on_disk || (await isPlayable(first))) return { url: first, unplayable: false };
  if (proxy && (await isPlayable(proxy))) return { url: proxy, unplayable: false };
  return { url: first, unplayable: true };
}
