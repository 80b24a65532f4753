// The keys of a focused player with the system's controls, the same in every engine: the arrow
// keys move it by seconds, as a browser's player does, instead of the frame step WebKitGTK's time
// bar takes, and the space bar plays and pauses it, which WebKitGTK's player leaves undone.
import type { KeyboardEvent } from "react";
import { playerTime, sendPlayer } from "./stalled-players";

/** How far one press of an arrow key moves the player. */
export const ARROW_STEP_S = 5;

const STEPS: Record<string, number> = { ArrowLeft: -ARROW_STEP_S, ArrowRight: ARROW_STEP_S };

/**
 * Moves the player by `ARROW_STEP_S` for Left or Right and plays or pauses it for Space, before
 * its own controls see the key.
 */
export function takePlayerKey(event: KeyboardEvent<HTMLMediaElement>) {
  const step = STEPS[event.key];
  const toggle = event.key === " ";
  if ((step === undefined && !toggle) || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  event.stopPropagation();
  const player = event.currentTarget;
  if (toggle) {
    // A play the engine refuses (no sound device, say) leaves the player paused, as a click would.
    if (player.paused || player.ended) void player.play().catch(() => undefined);
    else player.pause();
    return;
  }
  const end = Number.isFinite(player.duration) ? player.duration : Infinity;
  sendPlayer(player, Math.min(end, Math.max(0, playerTime(player) + step)));
}
