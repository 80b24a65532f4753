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
// Once this far from where it was last put back, the player has come free.
const MOVED_ON_S = 1;

interface Watch {
  /** The time it told last, and since when. */
  time: number;
  since: number;
  /** Times loaded again for this stall, and the time it was put back at the last one. */
  restarts: number;
  putBack: number;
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
 * Watches every player in `root` while it plays, and loads again one that stands still for
 * `STILL_MS` with what it plays at hand, putting it back at its time and rate. Answers a
 * function that stops watching.
 */
export function keepPlayersMoving(root: Document): () => void {
  const watched = new Map<HTMLMediaElement, Watch>();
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
      // Loading again pauses it; the watch stays until it plays on.
      const restarting = watch.restarts > 0 && player.paused && !player.ended;
      if (!player.isConnected || player.ended || (player.paused && !restarting)) {
        forget(player);
        continue;
      }
      const time = player.currentTime;
      if (time !== watch.time) {
        Object.assign(watch, { time, since: now });
        // Well on from where it was put back, a later stall is a new one.
        if (Math.abs(time - watch.putBack) > MOVED_ON_S) watch.restarts = 0;
      } else if (player.seeking || restarting || !holdsWhatItPlays(player)) {
        watch.since = now;
      } else if (now - watch.since >= STILL_MS) {
        if (watch.restarts === RESTARTS) {
          console.warn(`A player stood still at ${time} s after being loaded again ${RESTARTS} times`);
          forget(player);
          continue;
        }
        console.warn(`A player stood still at ${time} s while playing; loading it again`);
        Object.assign(watch, { restarts: watch.restarts + 1, putBack: time, since: now });
        restart(player);
      }
    }
  };

  const watch = (event: Event) => {
    const player = event.target;
    if (!(player instanceof HTMLMediaElement) || watched.has(player)) return;
    watched.set(player, { time: player.currentTime, since: Date.now(), restarts: 0, putBack: player.currentTime });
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
