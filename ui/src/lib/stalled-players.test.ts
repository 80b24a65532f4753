import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  keepPlayersMoving,
  keptByOwner,
  LANDED_STILL_MS,
  playerTime,
  RESTARTS,
  SEEK_MS,
  sendPlayer,
  STILL_MS,
  TICK_MS,
} from "./stalled-players";

interface Reading {
  time: number;
  paused: boolean;
  ended: boolean;
  seeking: boolean;
  buffered: [number, number][];
  /** Frames shown so far; null for a player without a picture. */
  frames: number | null;
}

/** A player in the page whose readings the test sets, and which records what it is asked to do. */
function player(reading: Partial<Reading> = {}) {
  const now: Reading = { time: 12.5, paused: false, ended: false, seeking: false, buffered: [[0, 20]], frames: null, ...reading };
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
    videoWidth: { get: () => (now.frames === null ? 0 : 720) },
    getVideoPlaybackQuality: { value: () => ({ totalVideoFrames: (now.frames ?? 0) + 3, droppedVideoFrames: 3 }) },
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
    Object.assign(now, { time: 0, paused: true, buffered: [], frames: now.frames === null ? null : 0 });
    rate = 1;
  };
  video.play = () => {
    asked.push("play");
    now.paused = false;
    return Promise.resolve();
  };
  video.pause = () => {
    asked.push("pause");
    now.paused = true;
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

describe("a player sent elsewhere", () => {
  it.each([
    { case: "while it plays is paused until the seek lands, then played on", paused: false, asked: ["pause", "play"] },
    { case: "while paused is left paused", paused: true, asked: [] },
  ])("$case", ({ paused, asked: wanted }) => {
    const { now, asked, fire } = player({ frames: 40, paused });
    if (!paused) fire("playing");
    now.time = 4;
    now.seeking = true;
    fire("seeking");
    vi.advanceTimersByTime(500);
    now.seeking = false;
    fire("seeked");
    now.frames! += 5;
    vi.advanceTimersByTime(STILL_MS);
    expect(asked).toEqual(wanted);
  });
});

describe("a player that stands still while it plays", () => {
  it("is loaded again and put back at its time and rate, then plays on from there", () => {
    const { asked, fire } = player();
    fire("playing");
    vi.advanceTimersByTime(STILL_MS - TICK_MS);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(TICK_MS);
    expect(asked).toEqual(["load"]);
    // Put back while still paused: a seek made while it played is what wedged it.
    fire("loadedmetadata");
    expect(asked).toEqual(["load", "rate 1.5", "seek 12.5", "play"]);
  });

  it.each<{ case: string; reading: Partial<Reading>; look: (now: Reading, tick: number) => void; lastMove: number; at: number }>([
    {
      case: "its time creeps on a little and then stands",
      reading: {},
      look: (now, tick) => void (tick === 1 && (now.time += 0.09)),
      lastMove: 1,
      at: 12.59,
    },
    // The sound runs on, and the time with it: the picture is where the user was.
    {
      case: "its time runs on while its frames stop",
      reading: { frames: 40 },
      look: (now) => void (now.time += 0.25),
      lastMove: 0,
      at: 12.5,
    },
    {
      case: "its frames come, then stop while its time runs on",
      reading: { frames: 40 },
      look: (now, tick) => void ((now.time += 0.25), tick === 1 && (now.frames! += 7)),
      lastMove: 1,
      at: 12.75,
    },
    // Its time running on past what it holds, it is not waiting for the file.
    {
      case: "its time runs on while its frames stop, with what it plays next not yet come",
      reading: { frames: 40, buffered: [[0, 12.7]] },
      look: (now) => void (now.time += 0.25),
      lastMove: 0,
      at: 12.5,
    },
    // WebKit's time reads far past the end for a moment after a seek lands: no place to put it back.
    {
      case: "a frame comes while its time reads past its end, and then it stands",
      reading: { frames: 40 },
      look: (now, tick) => void (tick === 1 && ((now.time = 4443557468.88), (now.frames! += 1))),
      lastMove: 1,
      at: 12.5,
    },
  ])("is loaded again where its picture stood when $case", ({ reading, look, lastMove, at }) => {
    const { now, asked, fire } = player(reading);
    fire("playing");
    const ticks = lastMove + STILL_MS / TICK_MS;
    for (let tick = 1; tick <= ticks; tick++) {
      expect(asked).toEqual([]);
      look(now, tick);
      vi.advanceTimersByTime(TICK_MS);
    }
    expect(asked).toEqual(["load"]);
    fire("loadedmetadata");
    expect(asked).toContain(`seek ${at}`);
  });

  // A busy machine may take seconds over a seek that does land; held paused meanwhile, a player sent while it
  // plays is still meant to play, and one sent while paused stays so.
  it.each([
    { case: "while it plays", paused: false, held: ["pause"], after: ["rate 1.5", "seek 4", "play"] },
    { case: "while paused", paused: true, held: [], after: ["rate 1.5", "seek 4"] },
  ])("is loaded again when a seek made $case does not land, and sent where the seek was going", ({ paused, held, after }) => {
    const { now, asked, fire } = player({ frames: 40, paused });
    now.time = 4;
    now.seeking = true;
    fire("seeking");
    vi.advanceTimersByTime(SEEK_MS - TICK_MS);
    expect(asked).toEqual(held);
    vi.advanceTimersByTime(TICK_MS);
    expect(asked).toEqual([...held, "load"]);
    fire("loadedmetadata");
    expect(asked).toEqual([...held, "load", ...after]);
  });

  // Sent while it plays, it lands and shows its first frame there, then no other, the sound running or not.
  // WebKit counts frames afresh after a seek, from the frame it lands on; one that then shows no other,
  // its time running on, has wedged too.
  it.each([
    { events: "seeked", counted: "on", shown: null },
    { events: "seeked then playing", counted: "on", shown: null },
    { events: "seeked", counted: "afresh, none shown, while its time runs on", shown: 0 },
    { events: "seeked", counted: "afresh, the frame it landed on shown, while its time runs on", shown: 1 },
  ])(
    "is loaded again sooner when its picture stands once a seek has landed ($events, frames counted $counted)",
    ({ events, shown }) => {
      const { now, asked, fire } = player({ frames: 40 });
      fire("playing");
      vi.advanceTimersByTime(500);
      now.time = 4;
      for (const name of events.split(" then ")) fire(name);
      if (shown !== null) now.frames = shown;
      for (let waited = TICK_MS; waited < LANDED_STILL_MS; waited += TICK_MS) {
        if (shown !== null) now.time += 0.1;
        vi.advanceTimersByTime(TICK_MS);
      }
      expect(asked).toEqual([]);
      vi.advanceTimersByTime(TICK_MS);
      expect(asked).toEqual(["load"]);
      fire("loadedmetadata");
      expect(asked).toContain("seek 4");
    },
  );

  it("waits the longer while once a landed seek has played on", () => {
    const { now, asked, fire } = player({ frames: 40 });
    fire("playing");
    now.time = 4;
    fire("seeked");
    vi.advanceTimersByTime(TICK_MS);
    now.frames! += 5;
    vi.advanceTimersByTime(TICK_MS);
    vi.advanceTimersByTime(STILL_MS - TICK_MS);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(TICK_MS);
    expect(asked).toEqual(["load"]);
  });

  it("goes where it is sent while it is loaded again", () => {
    const { video, asked, fire } = player();
    fire("playing");
    vi.advanceTimersByTime(STILL_MS);
    expect(asked).toEqual(["load"]);
    sendPlayer(video, 17);
    expect(playerTime(video)).toBe(17);
    fire("loadedmetadata");
    expect(asked).toEqual(["load", "rate 1.5", "seek 17", "play"]);
  });

  it("goes where a seek made on it sends it while it is loaded again", () => {
    const { video, asked, fire } = player();
    fire("playing");
    vi.advanceTimersByTime(STILL_MS);
    video.currentTime = 6;
    fire("loadedmetadata");
    expect(asked).toEqual(["load", "seek 6", "rate 1.5", "play"]);
  });

  it.each<[string, Partial<Reading>, (now: Reading) => void]>([
    ["keeps moving, however slowly", {}, (now) => (now.time += 0.015)],
    ["shows new frames, however few", { frames: 10 }, (now) => ((now.frames! += 1), (now.time += 0.25))],
    ["is paused", {}, (now) => (now.paused = true)],
    ["has ended", { time: 20, buffered: [[0, 20]] }, (now) => (now.ended = true)],
    ["waits for what it plays", { buffered: [[0, 12.7]] }, () => undefined],
  ])("is left alone when it %s", (_, reading, change) => {
    const { now, asked, fire } = player(reading);
    fire("playing");
    for (let tick = 0; tick < (STILL_MS * 3) / TICK_MS; tick++) {
      vi.advanceTimersByTime(TICK_MS);
      change(now);
    }
    expect(asked).toEqual([]);
  });

  it("is left alone when its owner keeps it going", () => {
    const { video, asked, fire } = player();
    keptByOwner(video);
    fire("playing");
    vi.advanceTimersByTime(STILL_MS * 3);
    expect(asked).toEqual([]);
  });

  it("is not taken for stalled while the page itself could not look", () => {
    const { asked, fire } = player();
    fire("playing");
    vi.advanceTimersByTime(TICK_MS);
    // The page's thread was held: the next look comes seconds late.
    const held = Date.now() + STILL_MS * 4;
    vi.setSystemTime(held);
    vi.advanceTimersByTime(TICK_MS);
    expect(asked).toEqual([]);
  });

  it("is left alone once it has stood still after being loaded again as often as that may help", () => {
    const { now, asked, fire } = player();
    fire("playing");
    for (let round = 0; round < RESTARTS + 2; round++) {
      // Each load again for one stall waits twice as long.
      vi.advanceTimersByTime(STILL_MS * 2 ** round - TICK_MS);
      expect(asked).toEqual([]);
      vi.advanceTimersByTime(TICK_MS);
      if (!asked.includes("load")) break;
      fire("loadedmetadata");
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
      fire("seeking");
      vi.advanceTimersByTime(STILL_MS);
      expect(asked.filter((step) => step === "load")).toHaveLength(stall + 1);
      fire("loadedmetadata");
      Object.assign(now, { paused: false, buffered: [[0, 20]] });
      fire("playing");
      now.time += 1.5;
      vi.advanceTimersByTime(TICK_MS);
    }
  });
});
