// Which piece each of the two video decks holds at a moment, and how fast each
// plays: the live deck shows the piece at the playhead, the other holds the
// piece leaving during a transition or waits cued with the next piece.
import { continues, nextPiece, type Piece, pieceAt, transitionAt, type TransitionAt } from "../model/timeline";

export type DeckSlot = 0 | 1;
export type DeckHolds = readonly [Piece | null, Piece | null];

export interface DeckPlan {
  live: Piece | null;
  /** The piece leaving during a transition, else the next piece to cue; null when the live deck plays on into it. */
  other: Piece | null;
  transition: TransitionAt | null;
}

export function deckPlan(pieces: readonly Piece[], t: number): DeckPlan {
  const transition = transitionAt(pieces, t);
  if (transition) return { live: transition.arriving, other: transition.leaving, transition };
  const live = pieceAt(pieces, t);
  const next = live && nextPiece(pieces, live);
  return { live, other: next && !continues(live, next) ? next : null, transition: null };
}

const samePiece = (a: Piece, b: Piece) =>
  a.media === b.media && a.fromMs === b.fromMs && a.clip.start === b.clip.start && a.clip.end === b.clip.end;

/** A deck holding this piece, or the one it plays on from, carries it without loading anything. */
const carries = (held: Piece | null, wanted: Piece) => held !== null && (samePiece(held, wanted) || continues(held, wanted));

function slotCarrying(holds: DeckHolds, piece: Piece | null): DeckSlot | null {
  if (!piece) return null;
  if (carries(holds[0], piece)) return 0;
  return carries(holds[1], piece) ? 1 : null;
}

export interface DeckAssignment {
  live: DeckSlot;
  holds: [Piece | null, Piece | null];
}

/** The plan laid on the decks as they hold now: a deck keeps what it already carries, so a hand-over loads nothing. */
export function assignDecks(holds: DeckHolds, liveSlot: DeckSlot, plan: DeckPlan): DeckAssignment {
  const carrying = slotCarrying(holds, plan.live);
  const otherCarrying = slotCarrying(holds, plan.other);
  const live: DeckSlot = carrying ?? (otherCarrying === null ? liveSlot : otherCarrying === 0 ? 1 : 0);
  const assigned: [Piece | null, Piece | null] = [null, null];
  assigned[live] = plan.live;
  assigned[live === 0 ? 1 : 0] = plan.other;
  return { live, holds: assigned };
}

const SHUTTLE_STEPS = [1, 1.5, 2];

/** The chosen rate times the shuttle's step, times the piece's speed, within what a player can play. */
export function deckRate(rate: number, shuttle: number, speed: number): number {
  const step = SHUTTLE_STEPS[Math.min(Math.max(shuttle, 0), SHUTTLE_STEPS.length - 1)];
  return Math.min(16, Math.max(1 / 16, rate * step * speed));
}

/** Playing closer than this to the end counts as at the end. */
export const END_MS = 40;

/** Where looping In to Out sends the playhead back from, or null when the loop has no room. */
export function loopTurn(loop: { start: number; end: number }, lengthMs: number): number | null {
  const turn = Math.min(loop.end, lengthMs - END_MS);
  return turn > loop.start ? turn : null;
}
