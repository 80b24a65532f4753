import { describe, expect, it } from "vitest";
import { makeDocument, sequenceEntry } from "../model/document-fixture";
import type { SequenceEntry } from "../model/document-frame";
import { type Piece, timelinePieces } from "../model/timeline";
import { assignDecks, deckPlan, deckRate, type DeckHolds, type DeckSlot, loopTurn } from "./deck-plan";

/** Pieces of the recording, each [timeline start, timeline end, source start] with any more members. */
function piecesOf(...entries: [number, number, number, Partial<SequenceEntry>?][]): Piece[] {
  const sequence = entries.map(([start, end, from, members], index) =>
    sequenceEntry(
      `clip-${index}`,
      { start: from, end: from + end - start },
      { timelineStartMs: start, timelineEndMs: end, ...members },
    ),
  );
  return timelinePieces(makeDocument({ sequence }));
}

const DISSOLVE = { transition: { kind: "crossfade", ms: 1000 } };
// A cut from 0–4 s (source 10–14 s) to 4–8 s (source 20–24 s), a piece that plays on from it, then one with a dissolve.
const CUT = piecesOf([0, 4000, 10_000], [4000, 8000, 20_000], [8000, 10_000, 24_000], [9000, 12_000, 30_000, DISSOLVE]);
const ids = (pieces: readonly (Piece | null)[]) => pieces.map((piece) => piece?.clipId ?? null);

describe("what the decks hold", () => {
  it.each<[string, number, string | null, string | null, boolean]>([
    ["the first piece live, the next cued", 1000, "clip-0", "clip-1", false],
    ["a piece whose next plays on from it cues nothing", 5000, "clip-1", null, false],
    ["inside a dissolve the arriving piece is live and the leaving one held", 9500, "clip-3", "clip-2", true],
    ["the last piece cues nothing", 11_000, "clip-3", null, false],
  ])("%s", (_name, t, live, other, inTransition) => {
    const plan = deckPlan(CUT, t);
    expect([plan.live?.clipId ?? null, plan.other?.clipId ?? null]).toEqual([live, other]);
    expect(plan.transition !== null).toBe(inTransition);
  });

  it("gives the transition's progress", () => {
    expect(deckPlan(CUT, 9500).transition?.progress).toBeCloseTo(0.5);
  });

  it.each<[string, DeckHolds, DeckSlot, number, DeckSlot, (string | null)[]]>([
    ["a fresh start puts the live piece on the live deck", [null, null], 0, 1000, 0, ["clip-0", "clip-1"]],
    ["at a cut the cued deck goes live; a piece playing on from it needs no cue", [CUT[0], CUT[1]], 0, 4000, 1, [null, "clip-1"]],
    ["a piece that plays on stays on its deck", [null, CUT[1]], 1, 8000, 1, ["clip-3", "clip-2"]],
    ["a dissolve keeps the leaving piece on its deck", [CUT[3], CUT[2]], 1, 9500, 0, ["clip-3", "clip-2"]],
    ["after the dissolve the leaving deck is free", [CUT[3], CUT[2]], 0, 11_000, 0, ["clip-3", null]],
  ])("%s", (_name, holds, live, t, liveAfter, heldAfter) => {
    const assigned = assignDecks(holds, live, deckPlan(CUT, t));
    expect(assigned.live).toBe(liveAfter);
    expect(ids(assigned.holds)).toEqual(heldAfter);
  });
});

describe("how fast a deck plays", () => {
  it.each([
    ["the chosen rate", 1.5, 0, 1, 1.5],
    ["times the shuttle's step", 1, 1, 1, 1.5],
    ["the shuttle stops at twice", 1, 5, 1, 2],
    ["times the piece's speed", 2, 2, 2, 8],
    ["never faster than 16", 2, 2, 8, 16],
    ["never slower than a sixteenth", 0.5, 0, 0.05, 1 / 16],
  ])("%s", (_name, rate, shuttle, speed, expected) => {
    expect(deckRate(rate, shuttle, speed)).toBe(expected);
  });
});

describe("looping In to Out", () => {
  it.each([
    ["turns at Out", { start: 1000, end: 5000 }, 10_000, 5000],
    ["turns 40 ms before the end when Out is the end", { start: 1000, end: 10_000 }, 10_000, 9960],
    ["has no room when Out is not after In", { start: 5000, end: 5000 }, 10_000, null],
  ])("%s", (_name, loop, length, turn) => {
    expect(loopTurn(loop, length)).toBe(turn);
  });
});
