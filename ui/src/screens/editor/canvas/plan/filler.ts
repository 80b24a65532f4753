// The video below the panes: muted, looping, starting at its `fromMs` with the clip.
import type { Filler } from "../../model/document-frame";
import { keepPlayerAt } from "../player-sync";

/** The video below's own length: the document's, else what the loaded file says; null while neither is known. */
function lengthOf(filler: Pick<Filler, "durationMs">, player: Pick<HTMLMediaElement, "duration">): number | null {
  if (filler.durationMs && filler.durationMs > 0) return filler.durationMs;
  return Number.isFinite(player.duration) && player.duration > 0 ? player.duration * 1000 : null;
}

/** Where the video below is at clip time t. */
export function fillerTimeAt(filler: Pick<Filler, "fromMs">, t: number, lengthMs: number | null): number {
  const at = filler.fromMs + t;
  return lengthMs ? at % lengthMs : at;
}

/** Keeps the video below's player where the clip is: re-seeked playing only when more than 80 ms off, paused 1 ms. */
export function keepFillerAt(
  player: HTMLMediaElement,
  filler: Pick<Filler, "fromMs" | "durationMs">,
  t: number,
  playing: boolean,
) {
  const lengthMs = lengthOf(filler, player);
  keepPlayerAt(player, fillerTimeAt(filler, t, lengthMs), playing, lengthMs);
}

/** The file the video below plays: its proxy when there is one. */
export const fillerAddress = (filler: Pick<Filler, "url" | "proxyUrl"> | null) => filler?.proxyUrl ?? filler?.url ?? null;
