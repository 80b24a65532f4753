// Keeping a media player that follows the clip (a sound, footage over the picture) at its file time.

/** Playing, a player further than this from where it should be is sent there; paused, further than 1 ms. */
const PLAYING_DRIFT_MS = 80;

/** Sends the player to `fileMs` and plays it while the picture moves; a null time is not heard now, and it pauses. */
export function keepPlayerAt(player: HTMLMediaElement, fileMs: number | null, moving: boolean) {
  const playing = moving && fileMs !== null;
  if (fileMs !== null && Math.abs(player.currentTime * 1000 - fileMs) > (playing ? PLAYING_DRIFT_MS : 1)) {
    player.currentTime = fileMs / 1000;
  }
  if (!playing && !player.paused) player.pause();
  // A player that refuses leaves the rest of the preview playing.
  if (playing && player.paused) void player.play().catch(() => undefined);
}
