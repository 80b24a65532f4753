// Keeping a media player that follows the clip (a sound, footage over the picture) at its file time.

/** Playing, a player further than this from where it should be is sent there; paused, further than 1 ms. */
const PLAYING_DRIFT_MS = 80;
/**
 * A player sent somewhere while it plays is left alone this long: the time a player in the page's
 * audio graph tells runs ahead of it only once the graph has taken its first sound.
 */
const SETTLE_MS = 500;

/** When each player was last sent somewhere while it played. */
const sentWhilePlaying = new WeakMap<HTMLMediaElement, number>();

/** How far apart two file times are; on a player that loops every `loopMs`, the short way round the loop. */
function apartMs(aMs: number, bMs: number, loopMs: number | null) {
  const apart = Math.abs(aMs - bMs);
  return loopMs && loopMs > 0 ? Math.min(apart % loopMs, loopMs - (apart % loopMs)) : apart;
}

/**
 * Sends the player to `fileMs` and plays it while the picture moves; a null time is not heard now, and it pauses.
 * A player that loops by itself every `loopMs` is not sent back when it has just wrapped round. While it plays,
 * the player tells a time `aheadMs` ahead of what it plays (see `Decks.reportedAheadMs`).
 */
export function keepPlayerAt(player: HTMLMediaElement, fileMs: number | null, moving: boolean, loopMs: number | null = null, aheadMs = 0) {
  const playing = moving && fileMs !== null;
  if (fileMs !== null) {
    const now = performance.now();
    const settling = playing && now - (sentWhilePlaying.get(player) ?? -Infinity) < SETTLE_MS;
    const playsMs = player.currentTime * 1000 - (playing && !player.paused ? aheadMs : 0);
    if (!settling && apartMs(playsMs, fileMs, loopMs) > (playing ? PLAYING_DRIFT_MS : 1)) {
      player.currentTime = fileMs / 1000;
      if (playing) sentWhilePlaying.set(player, now);
    }
  }
  if (!playing && !player.paused) player.pause();
  // A player that refuses leaves the rest of the preview playing.
  if (playing && player.paused) void player.play().catch(() => undefined);
}
