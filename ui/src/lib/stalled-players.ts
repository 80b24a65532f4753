// WebKitGTK's player can wedge after a seek made while it plays: it says it plays, holds
// the whole file, and its time never moves again. Pausing, playing or seeking it again does
// not free it; loading the file afresh does, with the seek made as it starts to play again.

/** How long a playing player may stand still with what it plays at hand before it is loaded again. */
export const STILL_MS = 3000;
/** How often one stall is met by loading again before the player is left as it is. */
export const RESTARTS = 3;
const TICK_MS = 250;
// How far ahead of the playhead the player must hold its picture and sound for a stall to be its own.
const AHEAD_S = 0.5;

interface Watch {
  time: number;
  since: number;
}

/** Whether `player` holds what it plays from its time on, so that nothing but itself keeps it waiting. */
function holdsWhatItPlays(player: HTMLMediaElement): boolean {
  const from = player.currentTime;
  const to = Number.isFinite(player.duration) ? Math.min(from + AHEAD_S, player.duration) : from + AHEAD_S;
  const { buffered } = player;
  for (let index = 0; index < buffered.length; index++) {
    if (buffered.start(index) <= from && buffered.end(index) >= to) return true;
  }
  return false;
}

/**
 * Watches every player in `root` that starts to play or lands after a seek, and loads again
 * one that stands still for `STILL_MS` while it plays with its data at hand, putting it back
 * at its time and rate. Answers a function that stops watching.
 */
export function keepPlayersMoving(root: Document): () => void {
  const watched = new Map<HTMLMediaElement, Watch>();
  // Kept across the pause that loading again makes; dropped once the player moves.
  const restarts = new Map<HTMLMediaElement, number>();
  let timer: ReturnType<typeof setInterval> | undefined;

  const forget = (player: HTMLMediaElement) => {
    watched.delete(player);
    if (watched.size === 0 && timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
    }
  };

  const restart = (player: HTMLMediaElement) => {
    const { currentTime: at, playbackRate: rate } = player;
    player.addEventListener(
      "loadedmetadata",
      () => {
        player.playbackRate = rate;
        player.currentTime = at;
        player.play().catch((failure: unknown) => console.warn("A player loaded again did not play on", failure));
      },
      { once: true },
    );
    player.load();
  };

  const tick = () => {
    const now = Date.now();
    for (const [player, watch] of watched) {
      if (!player.isConnected || player.paused || player.ended) {
        forget(player);
      } else if (player.currentTime !== watch.time) {
        restarts.delete(player);
        forget(player);
      } else if (player.seeking || !holdsWhatItPlays(player)) {
        watch.since = now;
      } else if (now - watch.since >= STILL_MS) {
        const count = (restarts.get(player) ?? 0) + 1;
        forget(player);
        if (count > RESTARTS) {
          restarts.delete(player);
          console.warn(`A player stood still at ${player.currentTime} s after being loaded again ${RESTARTS} times`);
          continue;
        }
        restarts.set(player, count);
        console.warn(`A player stood still at ${player.currentTime} s while playing; loading it again`);
        restart(player);
      }
    }
  };

  const watch = (event: Event) => {
    const player = event.target;
    if (!(player instanceof HTMLMediaElement)) return;
    watched.set(player, { time: player.currentTime, since: Date.now() });
    timer ??= setInterval(tick, TICK_MS);
  };

  // Media events do not bubble: they are caught on their way down.
  const events = ["playing", "seeked"] as const;
  for (const name of events) root.addEventListener(name, watch, true);
  return () => {
    for (const name of events) root.removeEventListener(name, watch, true);
    if (timer !== undefined) clearInterval(timer);
    watched.clear();
  };
}
