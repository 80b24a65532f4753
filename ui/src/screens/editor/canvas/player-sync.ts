// Keeping a media player that follows the clip (a sound, footage over the picture) at its file time.
// WebKitGTK's player sent elsewhere while it plays, or again while it still seeks, can wedge; so a
// player is only ever sent while paused, ahead of the playhead by as long as a move takes it, and
// started as long before the playhead reaches it as it took to start moving the time before (on a
// busy machine, half a second or more). One that stands still while it plays is loaded again.
import { keptByOwner, Progress, SEEK_MS, STILL_MS } from "@/lib/stalled-players";

/** Playing, a player further than this from where it should be is stopped and cued again. */
const PLAYING_DRIFT_MS = 200;
/** A cued player starts once the playhead is this close to it. */
const START_MS = 40;
/** How far ahead of the playhead a player is first cued; doubled each time the playhead passes the cue first. */
const FIRST_LEAD_MS = 250;
const LONGEST_LEAD_MS = 4000;
/** The longest a start is made early for a player slow to start moving. */
const LONGEST_START_LAG_MS = 2000;
/**
 * A player started is left alone this long: the time a player in the page's audio graph tells runs
 * ahead of it only once the graph has taken its first sound.
 */
const SETTLE_MS = 500;

interface Kept {
  /** How far ahead of the playhead the next cue goes. */
  leadMs: number;
  /** Where it was cued, until it starts, and when. */
  cueMs: number | null;
  sentAt: number;
  startedAt: number;
  /** Whether it has moved since it was started, and how long it took to the last time. */
  moved: boolean;
  startLagMs: number;
  progress: Progress;
  /** Loads again for one stall: a busy machine may take seconds to show a first frame, so each waits twice as long. */
  loads: number;
}

const keptPlayers = new WeakMap<HTMLMediaElement, Kept>();

function keptOf(player: HTMLMediaElement, now: number): Kept {
  let kept = keptPlayers.get(player);
  if (!kept) {
    kept = {
      leadMs: FIRST_LEAD_MS,
      cueMs: null,
      sentAt: 0,
      startedAt: -Infinity,
      moved: true,
      startLagMs: 0,
      progress: new Progress(player, now),
      loads: 0,
    };
    keptPlayers.set(player, kept);
    keptByOwner(player);
  }
  return kept;
}

/** How far `aMs` lies ahead of `bMs`; on a player that loops every `loopMs`, the short way round the loop. */
function aheadMs(aMs: number, bMs: number, loopMs: number | null) {
  const ahead = aMs - bMs;
  if (!loopMs || loopMs <= 0) return ahead;
  const wrapped = ((ahead % loopMs) + loopMs) % loopMs;
  return wrapped > loopMs / 2 ? wrapped - loopMs : wrapped;
}

function send(player: HTMLMediaElement, kept: Kept, fileMs: number, now: number) {
  player.currentTime = fileMs / 1000;
  kept.cueMs = fileMs;
  kept.sentAt = now;
}

/** Wedged: a player loaded afresh is cued and started again like any other. */
function loadAgain(player: HTMLMediaElement, kept: Kept) {
  player.load();
  kept.cueMs = null;
  kept.loads++;
}

/**
 * Sends the player to `fileMs` and plays it while the picture moves; a null time is not heard now, and it pauses.
 * A player that loops by itself every `loopMs` is not sent back when it has just wrapped round. While it plays,
 * the player tells a time `leadMs` ahead of what it plays (see `Decks.reportedAheadMs`).
 */
export function keepPlayerAt(
  player: HTMLMediaElement,
  fileMs: number | null,
  moving: boolean,
  loopMs: number | null = null,
  leadMs = 0,
) {
  const now = performance.now();
  const kept = keptOf(player, now);
  const playing = moving && fileMs !== null;
  if (!playing) {
    if (!player.paused) player.pause();
    kept.cueMs = null;
    if (fileMs !== null && !player.seeking && Math.abs(aheadMs(player.currentTime * 1000, fileMs, loopMs)) > 1)
      send(player, kept, fileMs, now);
    return;
  }
  if (!player.paused) {
    const stood = kept.progress.look(player, now);
    if (!kept.moved && stood === 0) {
      kept.moved = true;
      kept.startLagMs = Math.min(LONGEST_START_LAG_MS, now - kept.startedAt);
    }
    if (stood >= STILL_MS * 2 ** kept.loads) {
      loadAgain(player, kept);
      return;
    }
    // Not judged on where it is until it has begun to move, and settled.
    if (!kept.moved || now - kept.startedAt < SETTLE_MS) return;
    if (stood === 0) kept.loads = 0;
    // Well off: stopped, and cued again at the next look.
    if (Math.abs(aheadMs(player.currentTime * 1000 - leadMs, fileMs, loopMs)) > PLAYING_DRIFT_MS) player.pause();
    return;
  }
  // Paused while the picture moves: wait for a move to land, cue it ahead, start it when the playhead comes.
  if (player.seeking && kept.cueMs !== null && now - kept.sentAt >= SEEK_MS * 2 ** kept.loads) loadAgain(player, kept);
  if (player.seeking || player.readyState < player.HAVE_METADATA) return;
  const cueAhead = aheadMs(player.currentTime * 1000, fileMs, loopMs);
  const early = START_MS + kept.startLagMs;
  if (kept.cueMs !== null && cueAhead < -START_MS) kept.leadMs = Math.min(LONGEST_LEAD_MS, kept.leadMs * 2);
  if (kept.cueMs !== null && cueAhead > early && cueAhead <= LONGEST_LEAD_MS + kept.startLagMs) return;
  if (cueAhead > early || cueAhead < -START_MS) {
    const cueMs = fileMs + kept.leadMs + kept.startLagMs;
    send(player, kept, loopMs ? cueMs % loopMs : cueMs, now);
    return;
  }
  kept.cueMs = null;
  kept.startedAt = now;
  kept.moved = false;
  kept.progress.restart(player, now);
  // A player that refuses leaves the rest of the preview playing.
  void player.play().catch(() => undefined);
}
