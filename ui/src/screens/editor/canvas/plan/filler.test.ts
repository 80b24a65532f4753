import { describe, expect, it } from "vitest";
import { fillerAddress, fillerTimeAt, keepFillerAt } from "./filler";

/** A player stand-in (jsdom plays no media) that notes where it was sent. */
function playerAt(currentMs: number, { paused = true, durationS = Number.NaN } = {}) {
  const player = {
    currentTime: currentMs / 1000,
    duration: durationS,
    paused,
    seekedTo: null as number | null,
    play: async () => void (player.paused = false),
    pause: () => void (player.paused = true),
  };
  return new Proxy(player, {
    set(target, key, value) {
      if (key === "currentTime") target.seekedTo = Math.round(value * 1000);
      return Reflect.set(target, key, value);
    },
  });
}

describe("the video below's time", () => {
  it.each([
    ["starts at its own start with the clip", 2000, 4000, 0, 2000],
    ["loops round its length", 2000, 4000, 3000, 1000],
    ["runs on when its length is unknown", 2000, null, 3000, 5000],
  ])("%s", (_name, fromMs, lengthMs, t, expected) => {
    expect(fillerTimeAt({ fromMs }, t, lengthMs)).toBe(expected);
  });
});

describe("keeping the video below in step", () => {
  const filler = { fromMs: 1000, durationMs: 4000 };
  it.each<[string, number, number, { playing: boolean; wasPaused: boolean }, number | null, boolean]>([
    ["playing, 50 ms off is left alone", 500, 1550, { playing: true, wasPaused: false }, null, false],
    ["playing, 150 ms off is left alone", 500, 1650, { playing: true, wasPaused: false }, null, false],
    ["paused, 2 ms off is sent back", 500, 1502, { playing: false, wasPaused: true }, 1500, true],
    ["paused, half a millisecond off is left alone", 500, 1500.5, { playing: false, wasPaused: true }, null, true],
    [
      "playing, a player about to wrap round the loop is left alone",
      3030,
      3980,
      { playing: true, wasPaused: false },
      null,
      false,
    ],
    // Never sent while it plays: stopped, to be cued again.
    ["playing, a player far off inside the loop is stopped", 3030, 2000, { playing: true, wasPaused: false }, null, true],
    [
      "to play, a paused player far off is cued ahead, round the loop",
      3900,
      2000,
      { playing: true, wasPaused: true },
      1150,
      true,
    ],
  ])("%s", (_name, t, currentMs, { playing, wasPaused }, seekedTo, paused) => {
    const player = playerAt(currentMs, { paused: wasPaused });
    keepFillerAt(player as unknown as HTMLMediaElement, filler, t, playing);
    expect(player.seekedTo).toBe(seekedTo);
    expect(player.paused).toBe(paused);
  });

  it("loops by the file's own length when the document does not know it", () => {
    const player = playerAt(0, { durationS: 3 });
    keepFillerAt(player as unknown as HTMLMediaElement, { fromMs: 2000, durationMs: null }, 2000, false);
    expect(player.seekedTo).toBe(1000);
  });

  it("plays from the proxy when there is one", () => {
    expect(fillerAddress({ url: "/asset/below.mp4", proxyUrl: "/asset/below.proxy.mp4" })).toBe("/asset/below.proxy.mp4");
    expect(fillerAddress({ url: "/asset/below.mp4", proxyUrl: null })).toBe("/asset/below.mp4");
    expect(fillerAddress(null)).toBeNull();
  });
});
