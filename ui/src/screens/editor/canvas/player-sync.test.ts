import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SEEK_MS, STILL_MS } from "@/lib/stalled-players";
import { keepPlayerAt } from "./player-sync";

/** A player standing in for a media element: it keeps what it is told and records what it is asked to do. */
function stubPlayer(seconds: number, paused: boolean) {
  let time = seconds;
  const asked: string[] = [];
  const player = {
    paused,
    seeking: false,
    readyState: 4,
    HAVE_METADATA: 1,
    asked,
    play: () => {
      asked.push("play");
      player.paused = false;
      return Promise.resolve();
    },
    pause: () => {
      asked.push("pause");
      player.paused = true;
    },
    load: () => {
      asked.push("load");
      Object.assign(player, { paused: true, readyState: 0 });
    },
    get currentTime() {
      return time;
    },
    set currentTime(value: number) {
      time = value;
      asked.push(`seek ${value}`);
    },
    /** Tells `value` as its time without being sent there, as playing does. */
    tell(value: number) {
      time = value;
    },
  };
  return player;
}

const asElement = (player: ReturnType<typeof stubPlayer>) => player as unknown as HTMLMediaElement;

describe("a player kept at its file time", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["performance"] }));
  afterEach(() => void vi.useRealTimers());

  it.each([
    { case: "paused, a millisecond off", tells: 10.002, paused: true, moving: false, aheadMs: 0, asked: ["seek 10"] },
    { case: "playing, within the drift", tells: 10.15, paused: false, moving: true, aheadMs: 0, asked: [] },
    // Never sent while it plays: stopped, to be cued again.
    { case: "playing, past the drift", tells: 10.3, paused: false, moving: true, aheadMs: 0, asked: ["pause"] },
    {
      case: "playing in the audio graph, telling its lead ahead",
      tells: 11.02,
      paused: false,
      moving: true,
      aheadMs: 1000,
      asked: [],
    },
    {
      case: "playing in the audio graph, behind what it should play",
      tells: 10.5,
      paused: false,
      moving: true,
      aheadMs: 1000,
      asked: ["pause"],
    },
    {
      case: "paused in the audio graph, where the lead does not count",
      tells: 11,
      paused: true,
      moving: false,
      aheadMs: 1000,
      asked: ["seek 10"],
    },
    { case: "stopped as the picture stops", tells: 10, paused: false, moving: false, aheadMs: 0, asked: ["pause"] },
  ])("$case", ({ tells, paused, moving, aheadMs, asked }) => {
    const player = stubPlayer(tells, paused);
    keepPlayerAt(asElement(player), 10_000, moving, null, aheadMs);
    expect(player.asked).toEqual(asked);
  });

  it("is cued ahead of the playhead while paused and started when the playhead reaches it", () => {
    const player = stubPlayer(3, true);
    keepPlayerAt(asElement(player), 10_000, true);
    expect(player.asked).toEqual(["seek 10.25"]);
    // Not sent again, nor started, while the move lands.
    player.seeking = true;
    keepPlayerAt(asElement(player), 10_100, true);
    player.seeking = false;
    keepPlayerAt(asElement(player), 10_150, true);
    expect(player.asked).toEqual(["seek 10.25"]);
    keepPlayerAt(asElement(player), 10_230, true);
    expect(player.asked).toEqual(["seek 10.25", "play"]);
  });

  it("is cued further ahead when the playhead passes where it was cued before it lands", () => {
    const player = stubPlayer(3, true);
    keepPlayerAt(asElement(player), 10_000, true);
    player.seeking = true;
    keepPlayerAt(asElement(player), 10_200, true);
    player.seeking = false;
    keepPlayerAt(asElement(player), 10_400, true);
    expect(player.asked).toEqual(["seek 10.25", "seek 10.9"]);
  });

  it("leaves a player it started to settle, and loads again one whose cue never lands", () => {
    const player = stubPlayer(10, true);
    keepPlayerAt(asElement(player), 10_000, true);
    expect(player.asked).toEqual(["play"]);
    // Right after the start it tells where it was, its lead not built up yet.
    vi.advanceTimersByTime(100);
    keepPlayerAt(asElement(player), 10_400, true, null, 1000);
    expect(player.asked).toEqual(["play"]);
    // Then it moves, but well behind the playhead: stopped, and cued as far ahead again as it took to move.
    vi.advanceTimersByTime(500);
    player.tell(10.2);
    keepPlayerAt(asElement(player), 10_600, true, null, 1000);
    keepPlayerAt(asElement(player), 10_650, true, null, 1000);
    expect(player.asked).toEqual(["play", "pause", "seek 11.5"]);
    player.seeking = true;
    // A busy machine may take seconds over a seek that does land.
    vi.advanceTimersByTime(SEEK_MS - 100);
    keepPlayerAt(asElement(player), 13_550, true, null, 1000);
    expect(player.asked).toHaveLength(3);
    vi.advanceTimersByTime(100);
    keepPlayerAt(asElement(player), 13_650, true, null, 1000);
    expect(player.asked.at(-1)).toBe("load");
  });

  // On a busy machine a player may take most of a second to start moving; stopped for being behind
  // meanwhile, it would be cued and started over and over and never play.
  it("waits for a player it started to move, then starts it as much earlier as that took", () => {
    const player = stubPlayer(10, true);
    keepPlayerAt(asElement(player), 10_000, true);
    vi.advanceTimersByTime(600);
    keepPlayerAt(asElement(player), 10_600, true);
    expect(player.asked).toEqual(["play"]);
    // It moves at last, 600 ms late: stopped, and cued 250 ms and its 600 ms ahead.
    player.tell(10.01);
    keepPlayerAt(asElement(player), 10_600, true);
    keepPlayerAt(asElement(player), 10_620, true);
    expect(player.asked).toEqual(["play", "pause", "seek 11.47"]);
    // Landed: it waits while the playhead is further off than that, and starts once it is not.
    keepPlayerAt(asElement(player), 10_800, true);
    expect(player.asked).toHaveLength(3);
    keepPlayerAt(asElement(player), 10_840, true);
    expect(player.asked.at(-1)).toBe("play");
  });

  it("gives a player loaded again twice as long to show that it moves as the time before", () => {
    const player = stubPlayer(10, true);
    const startedStanding = (fileMs: number) => {
      keepPlayerAt(asElement(player), fileMs, true);
      expect(player.asked.at(-1)).toBe("play");
    };
    startedStanding(10_000);
    vi.advanceTimersByTime(STILL_MS);
    keepPlayerAt(asElement(player), 10_000, true);
    expect(player.asked.at(-1)).toBe("load");
    // Loaded, cued where it stands and started again; it stands once more.
    player.readyState = 4;
    startedStanding(10_000);
    vi.advanceTimersByTime(STILL_MS);
    keepPlayerAt(asElement(player), 10_000, true);
    expect(player.asked.at(-1)).toBe("play");
    vi.advanceTimersByTime(STILL_MS);
    keepPlayerAt(asElement(player), 10_000, true);
    expect(player.asked.at(-1)).toBe("load");
  });
});
