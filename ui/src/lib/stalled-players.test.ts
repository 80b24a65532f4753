import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { keepPlayersMoving, RESTARTS, STILL_MS } from "./stalled-players";

interface Reading {
  time: number;
  paused: boolean;
  ended: boolean;
  seeking: boolean;
  buffered: [number, number][];
}

/** A player in the page whose readings the test sets, and which records what it is asked to do. */
function player(reading: Partial<Reading> = {}) {
  const now: Reading = { time: 12.5, paused: false, ended: false, seeking: false, buffered: [[0, 20]], ...reading };
  const video = document.createElement("video");
  const asked: string[] = [];
  let rate = 1.5;
  Object.defineProperties(video, {
    currentTime: {
      get: () => now.time,
      set: (time: number) => {
        asked.push(`seek ${time}`);
        now.time = time;
      },
    },
    paused: { get: () => now.paused },
    ended: { get: () => now.ended },
    seeking: { get: () => now.seeking },
    duration: { get: () => 20 },
    buffered: {
      get: () => ({
        length: now.buffered.length,
        start: (index: number) => now.buffered[index][0],
        end: (index: number) => now.buffered[index][1],
      }),
    },
    playbackRate: {
      get: () => rate,
      set: (next: number) => {
        asked.push(`rate ${next}`);
        rate = next;
      },
    },
  });
  // Loading again starts from nothing, paused, at its default rate.
  video.load = () => {
    asked.push("load");
    Object.assign(now, { time: 0, paused: true, buffered: [] });
    rate = 1;
  };
  video.play = () => {
    asked.push("play");
    now.paused = false;
    return Promise.resolve();
  };
  document.body.append(video);
  const fire = (name: string) => video.dispatchEvent(new Event(name));
  return { video, now, asked, fire };
}

let stop: () => void;
beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  stop = keepPlayersMoving(document);
});
afterEach(() => {
  stop();
  document.body.replaceChildren();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("a player that stands still while it plays", () => {
  it("is loaded again and put back at its time and rate, then plays on from there", () => {
    const { asked, fire } = player();
    fire("seeked");
    vi.advanceTimersByTime(STILL_MS - 250);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(250);
    expect(asked).toEqual(["load"]);
    // Put back while still paused: a seek made while it played is what wedged it.
    fire("loadedmetadata");
    expect(asked).toEqual(["load", "rate 1.5", "seek 12.5", "play"]);
  });

  it("is loaded again when its time creeps on a little after the seek and then stands", () => {
    const { now, asked, fire } = player();
    fire("seeked");
    vi.advanceTimersByTime(250);
    now.time += 0.09;
    // The next look sees it moved; from then on it stands.
    vi.advanceTimersByTime(STILL_MS);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(250);
    expect(asked).toEqual(["load"]);
  });

  it.each<[string, Partial<Reading>, (now: Reading) => void]>([
    ["keeps moving, however slowly", {}, (now) => (now.time += 0.015)],
    ["is paused", {}, (now) => (now.paused = true)],
    ["has ended", { time: 20, buffered: [[0, 20]] }, (now) => (now.ended = true)],
    ["is still seeking", {}, (now) => (now.seeking = true)],
    ["waits for what it plays", { buffered: [[0, 12.7]] }, () => undefined],
  ])("is left alone when it %s", (_, reading, change) => {
    const { now, asked, fire } = player(reading);
    fire("playing");
    for (let tick = 0; tick < (STILL_MS * 3) / 250; tick++) {
      vi.advanceTimersByTime(250);
      change(now);
    }
    expect(asked).toEqual([]);
  });

  it("is left alone once it has stood still after being loaded again as often as that may help", () => {
    const { now, asked, fire } = player();
    fire("playing");
    for (let round = 0; round < RESTARTS + 2; round++) {
      vi.advanceTimersByTime(STILL_MS);
      if (!asked.includes("load")) break;
      asked.length = 0;
      // Loaded again, put back, and wedged once more.
      Object.assign(now, { time: 12.5, paused: false, buffered: [[0, 20]] });
      fire("playing");
    }
    expect(vi.mocked(console.warn).mock.calls.map(([said]) => said)).toEqual([
      ...Array(RESTARTS).fill("A player stood still at 12.5 s while playing; loading it again"),
      `A player stood still at 12.5 s after being loaded again ${RESTARTS} times`,
    ]);
  });

  it("that moved again is met afresh by a later stall", () => {
    const { now, asked, fire } = player();
    for (let stall = 0; stall < RESTARTS + 1; stall++) {
      fire("seeked");
      vi.advanceTimersByTime(STILL_MS);
      expect(asked.filter((step) => step === "load")).toHaveLength(stall + 1);
      Object.assign(now, { paused: false, buffered: [[0, 20]] });
      fire("playing");
      now.time += 1;
      vi.advanceTimersByTime(250);
    }
  });
});
