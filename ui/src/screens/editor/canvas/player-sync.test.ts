import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { keepPlayerAt } from "./player-sync";

/** A player standing in for a media element: it keeps what it is told and counts the times it is sent somewhere. */
function stubPlayer(seconds: number, paused: boolean) {
  let time = seconds;
  const player = {
    paused,
    seeks: 0,
    play: () => {
      player.paused = false;
      return Promise.resolve();
    },
    pause: () => {
      player.paused = true;
    },
    get currentTime() {
      return time;
    },
    set currentTime(value: number) {
      time = value;
      player.seeks++;
    },
  };
  return player;
}

const asElement = (player: ReturnType<typeof stubPlayer>) => player as unknown as HTMLMediaElement;

describe("a player kept at its file time", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["performance"] }));
  afterEach(() => void vi.useRealTimers());

  it.each([
    { case: "paused, a millisecond off", tells: 10.002, paused: true, moving: false, aheadMs: 0, sentTo: 10 },
    { case: "playing, within the drift", tells: 10.05, paused: false, moving: true, aheadMs: 0, sentTo: null },
    { case: "playing, past the drift", tells: 10.2, paused: false, moving: true, aheadMs: 0, sentTo: 10 },
    { case: "playing in the audio graph, telling its lead ahead", tells: 11.02, paused: false, moving: true, aheadMs: 1000, sentTo: null },
    { case: "playing in the audio graph, behind what it should play", tells: 10.5, paused: false, moving: true, aheadMs: 1000, sentTo: 10 },
    { case: "paused in the audio graph, where the lead does not count", tells: 11, paused: true, moving: false, aheadMs: 1000, sentTo: 10 },
  ])("$case", ({ tells, paused, moving, aheadMs, sentTo }) => {
    const player = stubPlayer(tells, paused);
    keepPlayerAt(asElement(player), 10_000, moving, null, aheadMs);
    expect(player.seeks === 0 ? null : player.currentTime).toBe(sentTo);
    expect(player.paused).toBe(!moving);
  });

  it("leaves a player sent somewhere while playing to settle before it is checked again", () => {
    const player = stubPlayer(12, false);
    keepPlayerAt(asElement(player), 10_000, true, null, 1000);
    expect(player.seeks).toBe(1);
    // Right after the seek it tells where it was sent, its lead not built up yet.
    player.currentTime = 10.1;
    player.seeks = 0;
    vi.advanceTimersByTime(100);
    keepPlayerAt(asElement(player), 10_100, true, null, 1000);
    expect(player.seeks).toBe(0);
    vi.advanceTimersByTime(500);
    keepPlayerAt(asElement(player), 10_600, true, null, 1000);
    expect(player.seeks).toBe(1);
  });
});
