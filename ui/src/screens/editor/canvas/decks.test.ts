import { describe, expect, it, vi } from "vitest";
import { makeDocument, mediaEntry, sequenceEntry } from "../model/document-fixture";
import type { SequenceEntry } from "../model/document-frame";
import { mediaEntryOf, type Piece, timelinePieces } from "../model/timeline";
import { Playback } from "../session/playback";
import { RESTARTS, STILL_MS } from "@/lib/stalled-players";
import { Decks } from "./decks";

/** A player standing in for a video element: it keeps what it is told. */
class StubPlayer {
  src = "";
  currentTime = 0;
  paused = true;
  playbackRate = 1;
  readyState = 4;
  error = null;
  onerror: (() => void) | null = null;
  loads = 0;
  seeks = 0;

  constructor() {
    let src = "";
    let time = 0;
    Object.defineProperty(this, "src", {
      get: () => src,
      set: (value: string) => {
        src = value;
        this.loads++;
      },
    });
    Object.defineProperty(this, "currentTime", {
      get: () => time,
      set: (value: number) => {
        time = value;
        this.seeks++;
      },
    });
  }

  play() {
    this.paused = false;
    return Promise.resolve();
  }

  pause() {
    this.paused = true;
  }
}

/** A player that also tells when it shows a frame, as a browser's video does. */
class FrameTellingPlayer extends StubPlayer {
  seeking = false;
  private watcher: ((now: number, frame: Pick<VideoFrameCallbackMetadata, "mediaTime">) => void) | null = null;

  requestVideoFrameCallback(watcher: (now: number, frame: Pick<VideoFrameCallbackMetadata, "mediaTime">) => void) {
    this.watcher = watcher;
    return 1;
  }

  cancelVideoFrameCallback() {
    this.watcher = null;
  }

  /** Shows the frame at `seconds` of its file now. */
  show(seconds: number) {
    const watcher = this.watcher;
    this.watcher = null;
    watcher?.(performance.now(), { mediaTime: seconds });
  }
}

const RECORDING = "/asset/recording.mp4";
const document = makeDocument({
  media: [mediaEntry("/media/b-roll.mp4")],
  sequence: [
    sequenceEntry("clip-0", { start: 10_000, end: 14_000 }, { timelineStartMs: 0, timelineEndMs: 4000 }),
    sequenceEntry("clip-1", { start: 14_000, end: 18_000 }, { timelineStartMs: 4000, timelineEndMs: 8000 }),
    sequenceEntry(
      "clip-2",
      { start: 1000, end: 5000 },
      { media: 0, timelineStartMs: 7000, timelineEndMs: 11_000, transition: { kind: "crossfade", ms: 1000 }, speed: 2 },
    ),
  ] satisfies SequenceEntry[],
});
const pieces = timelinePieces(document);
const sourceOf = (piece: Piece) => (piece.media === null ? RECORDING : (mediaEntryOf(document, piece.media)?.url ?? null));

function decksAt<Player extends StubPlayer>(
  t: number,
  timeline = { pieces, sourceOf, isStill: (_piece: Piece) => false },
  Player: new () => Player = StubPlayer as new () => Player,
) {
  const players = [new Player(), new Player()] as const;
  const playback = new Playback({ rate: 1, loop: false, volume: 1, muted: false });
  playback.setLength(11_000);
  const decks = new Decks(players as unknown as [HTMLVideoElement, HTMLVideoElement], playback);
  decks.setTimeline({ ...timeline, lengthMs: 11_000, loop: { start: 0, end: 11_000 } });
  playback.seek(t);
  return { players, playback, decks };
}

const held = (decks: Decks) => decks.shown.holds.map((piece) => piece?.clipId ?? null);

describe("the two decks while paused", () => {
  it("shows the piece at the playhead on the live deck and cues the next piece of another file on the other", () => {
    const { players, decks } = decksAt(5000);
    expect(held(decks)).toEqual(["clip-1", "clip-2"]);
    expect(players.map((player) => [player.src, player.currentTime * 1000])).toEqual([
      [RECORDING, 15_000],
      ["asset://localhost/media/b-roll.mp4", 1000],
    ]);
  });

  it("holds both pieces of a transition at their own file times, the arriving one at its speed", () => {
    const { players, decks } = decksAt(7500);
    expect(decks.shown.live).toBe(1);
    expect(held(decks)).toEqual(["clip-1", "clip-2"]);
    expect(players.map((player) => Math.round(player.currentTime * 1000))).toEqual([17_500, 2000]);
  });

  it("carries a piece that plays on from the one before on the same deck, loading nothing", () => {
    const { players, playback, decks } = decksAt(1000);
    const loads = players[0].loads;
    playback.seek(4500);
    expect(decks.shown.live).toBe(0);
    expect(held(decks)[0]).toBe("clip-1");
    expect(players[0].loads).toBe(loads);
    expect(players[0].currentTime * 1000).toBe(14_500);
  });

  it("does not send a deck within a millisecond of its place there again", () => {
    const { players, playback } = decksAt(1000);
    const seeks = players[0].seeks;
    playback.seek(1000.5);
    expect(players[0].seeks).toBe(seeks);
  });
});

describe("a still picture placed in the sequence", () => {
  const picture = { ...mediaEntry("/media/poster.png"), kind: "image", durationMs: null };
  const withStill = makeDocument({
    media: [picture],
    sequence: [
      sequenceEntry("clip-0", { start: 10_000, end: 14_000 }, { timelineStartMs: 0, timelineEndMs: 4000 }),
      sequenceEntry("clip-1", { start: 0, end: 7000 }, { media: 0, timelineStartMs: 4000, timelineEndMs: 11_000 }),
    ],
  });
  const timeline = {
    pieces: timelinePieces(withStill),
    sourceOf: (piece: Piece) => (piece.media === null ? RECORDING : null),
    isStill: (piece: Piece) => piece.media !== null,
  };

  it("leaves its deck's video alone", () => {
    const { players, decks } = decksAt(5000, timeline);
    expect(held(decks)[decks.shown.live]).toBe("clip-1");
    expect(players[decks.shown.live].seeks).toBe(0);
  });

  it("keeps time while playing, with no file to follow", () => {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "performance"] });
    try {
      const { players, playback, decks } = decksAt(5000, timeline);
      playback.play();
      vi.advanceTimersByTime(500);
      expect(playback.state.playhead).toBeGreaterThan(5400);
      expect(playback.state.playhead).toBeLessThanOrEqual(5500);
      expect(decks.shown.stalled).toBe(false);
      expect(players[decks.shown.live].paused).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("a deck whose player tells a time ahead of the frame it shows", () => {
  // As WebKit's player does once its sound goes through the page's audio graph: it tells the time of
  // the sound it has handed on, about a second ahead of the picture.
  function playingAheadOfItsPicture() {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "performance"] });
    const { players, playback, decks } = decksAt(1000, undefined, FrameTellingPlayer);
    playback.play();
    const live = players[decks.shown.live];
    vi.advanceTimersByTime(100);
    const beforeItsFrame = playback.state.playhead;
    // The piece at 1000 plays its file from 11 s.
    live.currentTime = 12;
    live.show(11);
    return { live, playback, decks, beforeItsFrame };
  }

  it("moves the playhead with the picture, and measures how far the player runs ahead of it", () => {
    try {
      const { playback, decks, beforeItsFrame } = playingAheadOfItsPicture();
      expect(beforeItsFrame).toBe(1000);
      vi.advanceTimersByTime(200);
      expect(playback.state.playhead).toBeGreaterThan(1150);
      expect(playback.state.playhead).toBeLessThanOrEqual(1200);
      expect(decks.reportedAheadMs).toBeGreaterThanOrEqual(800);
      expect(decks.reportedAheadMs).toBeLessThanOrEqual(1000);
    } finally {
      vi.useRealTimers();
    }
  });

  it("holds the playhead a quarter second past a frame until the next one comes", () => {
    try {
      const { live, playback } = playingAheadOfItsPicture();
      vi.advanceTimersByTime(900);
      expect(playback.state.playhead).toBeLessThanOrEqual(1250);
      live.show(11.5);
      vi.advanceTimersByTime(100);
      expect(playback.state.playhead).toBeGreaterThan(1500);
      expect(playback.state.playhead).toBeLessThanOrEqual(1600);
    } finally {
      vi.useRealTimers();
    }
  });
});

/**
 * A player that loads again and tells of it when the test says so. Its play is still starting
 * when it is paused or loaded again, which cuts it short, as a browser's does.
 */
class ReloadingPlayer extends StubPlayer {
  reloads = 0;
  private loaded: (() => void)[] = [];
  private starting: ((failure: DOMException) => void) | null = null;

  play() {
    this.paused = false;
    return new Promise<void>((_, failed) => (this.starting = failed));
  }

  pause() {
    super.pause();
    this.starting?.(new DOMException("The play was cut short by a pause", "AbortError"));
    this.starting = null;
  }

  load() {
    this.reloads++;
    this.pause();
    this.currentTime = 0;
    this.playbackRate = 1;
  }

  addEventListener(name: string, listener: () => void) {
    if (name === "loadedmetadata") this.loaded.push(listener);
  }

  /** Its file's length and size are known again. */
  tellLoaded() {
    for (const listener of this.loaded.splice(0)) listener();
  }
}

describe("a jump made while the decks play", () => {
  // Sent elsewhere while it plays, WebKitGTK's player can lose its clock; loaded afresh, it does not.
  async function jumped() {
    vi.useFakeTimers({ toFake: ["requestAnimationFrame", "performance"] });
    const { players, playback, decks } = decksAt(1000, undefined, ReloadingPlayer);
    playback.set({ rate: 2 });
    playback.play();
    const live = players[decks.shown.live];
    vi.advanceTimersByTime(100);
    playback.seek(3000);
    // The play the reload cut short has failed by now.
    await new Promise((settled) => setTimeout(settled, 0));
    return { live, playback };
  }

  it("loads the live deck's file again, then sends it there at its rate and plays on", async () => {
    try {
      const { live, playback } = await jumped();
      expect({ reloads: live.reloads, paused: live.paused }).toEqual({ reloads: 1, paused: true });
      live.tellLoaded();
      expect({ time: live.currentTime, rate: live.playbackRate, paused: live.paused }).toEqual({
        time: 13,
        rate: 2,
        paused: false,
      });
      expect(playback.state.playing).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it("sends a deck jumped again while it loads where the last jump goes, seeking it only once it has loaded", async () => {
    try {
      const { live, playback } = await jumped();
      const seeks = live.seeks;
      playback.seek(2000);
      expect({ reloads: live.reloads, seeks: live.seeks }).toEqual({ reloads: 1, seeks });
      live.tellLoaded();
      expect({ time: live.currentTime, seeks: live.seeks, paused: live.paused }).toEqual({
        time: 12,
        seeks: seeks + 1,
        paused: false,
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it("loads again a live deck that stands still while it plays and sends it where the playhead stands, as often as that may help", async () => {
    try {
      vi.useFakeTimers({ toFake: ["requestAnimationFrame", "performance"] });
      vi.spyOn(console, "warn").mockImplementation(() => undefined);
      const { players, playback, decks } = decksAt(1000, undefined, ReloadingPlayer);
      playback.play();
      const live = players[decks.shown.live];
      vi.advanceTimersByTime(STILL_MS - 100);
      expect(live.reloads).toBe(0);
      for (let stall = 1; stall <= RESTARTS + 1; stall++) {
        // Each load for one stall waits twice as long.
        vi.advanceTimersByTime(STILL_MS * 2 ** (stall - 1) + 100);
        expect(live.reloads).toBe(Math.min(stall, RESTARTS));
        live.tellLoaded();
        expect({ time: live.currentTime, paused: live.paused }).toEqual({ time: 11, paused: false });
      }
      expect(playback.state.playing).toBe(true);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });

  it("leaves the deck where a pause sent it before it loaded, paused", async () => {
    try {
      const { live, playback } = await jumped();
      playback.pause();
      playback.seek(500);
      live.tellLoaded();
      expect({ time: live.currentTime, paused: live.paused }).toEqual({ time: 10.5, paused: true });
    } finally {
      vi.useRealTimers();
    }
  });
});
