// WebKitGTK's player can wedge after a seek, above all on a busy machine: the seek never lands,
// or it lands and the time stands, or the time (and the sound) runs on while the picture stays.
// A seek made while it is paused seldom does, so a player sent while it plays (by its time bar,
// a key or the page) is paused until the seek lands, then played on. Pausing, playing or seeking
// a wedged player again does not free it; loading the file afresh does, with the seek made as it
// starts to play again.

/** How long a playing player may show nothing new before it is loaded again. */
export const STILL_MS = 1000;
/**
 * How long a player whose seek has landed may show nothing new before it is loaded again: one that
 * stands there has wedged, while one that plays on shows its next frame at once.
 */
export const LANDED_STILL_MS = 300;
/** How long a seek may take to land before the player is loaded again. */
export const SEEK_MS = 3000;
/** How often one stall is met by loading again before the player is left as it is. */
export const RESTARTS = 3;
/** How often the watch looks at its players. */
export const TICK_MS = 100;
// A look this much later than due means the page itself stood still (a long task, a hidden tab), not the player.
const LATE_TICK_MS = 1000;
// Once this far from where it was last put back, the player has come free.
const MOVED_ON_S = 1;
// How far ahead of its time a player must hold what it plays for a stall not to be the network's.
const AHEAD_S = 0.5;

/** Where a player's picture stands: the frames it has shown and its time at the last new one. */
export interface Picture {
  frames: number;
  seconds: number;
}

/**
 * How many frames a video has shown, from what its sink counts whether or not the page is painted;
 * null for a player without a picture, whose time alone tells whether it moves.
 */
export function framesShown(player: HTMLMediaElement): number | null {
  if (!(player instanceof HTMLVideoElement) || player.videoWidth === 0) return null;
  if (typeof player.getVideoPlaybackQuality !== "function") return null;
  const { totalVideoFrames, droppedVideoFrames } = player.getVideoPlaybackQuality();
  return totalVideoFrames - droppedVideoFrames;
}

/** The time a player tells, when it lies within its media: WebKit's may read far past the end for a moment. */
function mediaTime(player: HTMLMediaElement): number | null {
  const time = player.currentTime;
  const end = Number.isFinite(player.duration) ? player.duration : Number.POSITIVE_INFINITY;
  return Number.isFinite(time) && time >= 0 && time <= end ? time : null;
}

/**
 * Follows whether a player moves on: a new frame for a video, a new time for a sound. A seek
 * counts as moving only once a frame from there is shown.
 */
export class Progress {
  private frames: number | null = null;
  private time = Number.NaN;
  /** When it last moved on, and where its picture stood then. */
  since = 0;
  picture = 0;
  /** Its time moved on between the last two looks, whatever its picture did. */
  clockRuns = false;

  constructor(player: HTMLMediaElement, now: number) {
    this.restart(player, now);
  }

  /** Starts afresh from how the player is now: just sent, started or loaded. */
  restart(player: HTMLMediaElement, now: number) {
    this.frames = framesShown(player);
    this.time = player.currentTime;
    this.since = now;
    this.picture = mediaTime(player) ?? this.picture;
    this.clockRuns = false;
  }

  /** Takes a look at the player; answers how long it has shown nothing new. */
  look(player: HTMLMediaElement, now: number): number {
    const frames = framesShown(player);
    const time = player.currentTime;
    // WebKit counts frames afresh after a seek, from the frame it lands on: a count that falls shows
    // something new only past that frame.
    const before = frames !== null && this.frames !== null && frames < this.frames ? Math.min(frames, 1) : this.frames;
    const moved = frames !== null ? frames !== before && !player.seeking : time !== this.time;
    if (moved) {
      this.since = now;
      this.picture = mediaTime(player) ?? this.picture;
    }
    this.clockRuns = time !== this.time && !player.seeking;
    this.frames = frames;
    this.time = time;
    return now - this.since;
  }

  /** The page could not look for a while: what it saw then is no stall of the player's. */
  excuse(now: number) {
    this.since = now;
  }
}

/** Whether `player` waits for its file to come: it lacks what it plays next, and no seek holds it up. */
function waitsForData(player: HTMLMediaElement): boolean {
  if (player.seeking || player.readyState >= player.HAVE_FUTURE_DATA) return false;
  const from = player.currentTime;
  const to = Number.isFinite(player.duration) ? Math.min(from + AHEAD_S, player.duration) : from + AHEAD_S;
  const { buffered } = player;
  for (let index = 0; index < buffered.length; index++) {
    if (buffered.start(index) <= from && buffered.end(index) >= to) return false;
  }
  return true;
}

/** Whether the player should be moving: playing, not at its end, and with the media at hand or on its way. */
const meantToMove = (player: HTMLMediaElement) =>
  !player.paused && !player.ended && player.networkState !== player.NETWORK_NO_SOURCE;

interface Watch {
  progress: Progress;
  /** Times loaded again for this stall, and the time it was put back at the last one. */
  restarts: number;
  putBack: number;
  /** Where it goes once loaded again: where its picture stood, or where a seek meanwhile sent it. */
  going: number | null;
  /** Its seek has landed and it has shown nothing new since. */
  landed: boolean;
}

/** Players whose owner keeps them going itself (the editor's decks and the mixer's own), which the watch leaves alone. */
const kept = new WeakSet<HTMLMediaElement>();

export function keptByOwner(player: HTMLMediaElement) {
  kept.add(player);
}

const recovering = new WeakMap<HTMLMediaElement, Watch>();

/** Where `player` is, or, while it is loaded again, where it goes once loaded. */
export function playerTime(player: HTMLMediaElement): number {
  return recovering.get(player)?.going ?? player.currentTime;
}

/** Sends `player` to `seconds`; one being loaded again goes there once it is loaded. */
export function sendPlayer(player: HTMLMediaElement, seconds: number) {
  const watch = recovering.get(player);
  if (watch) watch.going = seconds;
  else player.currentTime = seconds;
}

/**
 * Watches every player in `root` while it plays or seeks, and loads again one that shows nothing
 * new for `STILL_MS` (no new frame, however its time or sound runs on), or for `LANDED_STILL_MS`
 * after a seek lands, or whose seek does not land in `SEEK_MS`, paused or not, putting it back
 * where its picture stood, or where a seek made meanwhile sends it. Answers a function that stops watching.
 */
export function keepPlayersMoving(root: Document): () => void {
  const watched = new Map<HTMLMediaElement, Watch>();
  let timer: ReturnType<typeof setInterval> | undefined;
  let lastTick = 0;

  const forget = (player: HTMLMediaElement) => {
    watched.delete(player);
    if (watched.size === 0 && timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
    }
  };

  // Players paused by the watch while their seek lands: still meant to move.
  const resuming = new WeakSet<HTMLMediaElement>();

  const restart = (player: HTMLMediaElement, watch: Watch, at: number) => {
    // A paused player is loaded again only for a seek that did not land, and stays paused.
    const playOn = resuming.delete(player) || !player.paused;
    const rate = player.playbackRate;
    watch.going = at;
    recovering.set(player, watch);
    player.addEventListener(
      "loadedmetadata",
      () => {
        recovering.delete(player);
        player.playbackRate = rate;
        // Loading starts it from nothing: a time it tells now is one a seek made on it meanwhile.
        if (player.currentTime === 0) player.currentTime = watch.going ?? at;
        watch.going = null;
        watch.progress.restart(player, Date.now());
        if (!playOn) return;
        player.play().catch((failure: unknown) => console.warn("A player loaded again did not play on", failure));
      },
      { once: true },
    );
    player.load();
  };

  const tick = () => {
    const now = Date.now();
    const late = now - lastTick > LATE_TICK_MS;
    lastTick = now;
    for (const [player, watch] of watched) {
      if (!player.isConnected) recovering.delete(player);
      if (recovering.has(player)) {
        watch.progress.excuse(now);
        continue;
      }
      if (!player.isConnected || kept.has(player) || !(meantToMove(player) || resuming.has(player) || player.seeking)) {
        forget(player);
        continue;
      }
      const still = watch.progress.look(player, now);
      if (still === 0) watch.landed = false;
      if (Math.abs(player.currentTime - watch.putBack) > MOVED_ON_S && still === 0) watch.restarts = 0;
      // A clock that runs on plays what it has: its picture standing is no wait for the file.
      const waiting = waitsForData(player) && !watch.progress.clockRuns;
      if (late || root.visibilityState === "hidden" || waiting) watch.progress.excuse(now);
      // A busy machine may take seconds over a seek or a load: each load again for one stall waits twice as long.
      else if (still >= (player.seeking ? SEEK_MS : watch.landed ? LANDED_STILL_MS : STILL_MS) * 2 ** watch.restarts) {
        // A seek since the picture last moved is where the user wants it; else where the picture stands.
        const at = player.seeking ? (mediaTime(player) ?? watch.progress.picture) : watch.progress.picture;
        if (watch.restarts === RESTARTS) {
          console.warn(`A player stood still at ${at} s after being loaded again ${RESTARTS} times`);
          forget(player);
          continue;
        }
        console.warn(`A player stood still at ${at} s while playing; loading it again`);
        Object.assign(watch, { restarts: watch.restarts + 1, putBack: at });
        restart(player, watch, at);
      }
    }
  };

  const holdOverSeek = (player: HTMLMediaElement, type: string) => {
    if (type === "seeking" && !player.paused && !recovering.has(player)) {
      resuming.add(player);
      player.pause();
    } else if (type === "seeked" && resuming.delete(player)) {
      player.play().catch((failure: unknown) => console.warn("A player did not play on after its seek", failure));
      return true;
    }
    return false;
  };

  const watch = (event: Event) => {
    const player = event.target;
    if (!(player instanceof HTMLMediaElement) || kept.has(player)) return;
    // Played on after its seek, it has landed, whatever it tells next.
    const landed = holdOverSeek(player, event.type) || event.type === "seeked";
    const now = Date.now();
    const known = watched.get(player);
    // A seek or a new start is a fresh moment to move on from.
    if (known) {
      if (!recovering.has(player)) known.progress.restart(player, now);
      // A player sent while playing tells it plays again once it lands.
      if (event.type !== "playing") known.landed = landed;
      return;
    }
    watched.set(player, {
      progress: new Progress(player, now),
      restarts: 0,
      putBack: player.currentTime,
      going: null,
      landed,
    });
    if (timer === undefined) {
      lastTick = now;
      timer = setInterval(tick, TICK_MS);
    }
  };

  // Media events do not bubble: they are caught on their way down.
  const events = ["playing", "seeking", "seeked"] as const;
  for (const name of events) root.addEventListener(name, watch, true);
  return () => {
    for (const name of events) root.removeEventListener(name, watch, true);
    if (timer !== undefined) clearInterval(timer);
    watched.clear();
  };
}
