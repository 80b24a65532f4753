// The arrow keys on a player with the page's own controls move it by seconds, as a browser's
// player does, instead of the frame step WebKitGTK's time bar takes.
import type { KeyboardEvent } from "react";
import { playerTime, sendPlayer } from "./stalled-players";

/** How far one press of an arrow key moves the player. */
export const ARROW_STEP_S = 5;

const STEPS: Record<string, number> = { ArrowLeft: -ARROW_STEP_S, ArrowRight: ARROW_STEP_S };

/** Moves the player by `ARROW_STEP_S` for Left or Right, before its own controls see the key. */
export function stepByArrowKey(event: KeyboardEvent<HTMLMediaElement>) {
  const step = STEPS[event.key];
  if (step === undefined || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  event.stopPropagation();
  const player = event.currentTarget;
  const end = Number.isFinite(player.duration) ? player.duration : Infinity;
  sendPlayer(player, Math.min(end, Math.max(0, playerTime(player) + step)));
}
