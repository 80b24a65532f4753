import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { chooseSourceUrl, PLAYABLE_PROBE_MS } from "./source";

const FILE = "/asset/%2Frec%2Ftalk.mkv";
const PROXY = "/asset/%2Frec%2Fproxy.mp4";

type Outcome = "picture" | "no picture" | "error" | "silent";

/** Each hidden player answers as its address says. */
function playersAnswer(outcomes: Record<string, Outcome>) {
  const probed: string[] = [];
  const create = document.createElement.bind(document);
  vi.spyOn(document, "createElement").mockImplementation((tag: string) => {
    const element = create(tag);
    if (tag !== "video") return element;
    const video = element as HTMLVideoElement;
    Object.defineProperty(video, "src", {
      set(address: string) {
        probed.push(address);
        const outcome = outcomes[address];
        Object.defineProperty(video, "videoWidth", { value: outcome === "picture" ? 1280 : 0 });
        if (outcome === "error") queueMicrotask(() => video.onerror?.(new Event("error")));
        else if (outcome !== "silent") queueMicrotask(() => video.onloadeddata?.(new Event("loadeddata")));
      },
    });
    return video;
  });
  return probed;
}

beforeEach(() => {
  installFakeBridge();
  vi.spyOn(HTMLMediaElement.prototype, "load").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("chooseSourceUrl", () => {
  it.each<[string, boolean, boolean, Record<string, Outcome>, string, boolean]>([
    ["a file that decodes", true, false, { [FILE]: "picture" }, FILE, false],
    ["a file that fails, with a proxy that plays", true, false, { [FILE]: "error", [PROXY]: "picture" }, PROXY, false],
    [
      "a file without a picture, with a proxy that plays",
      true,
      false,
      { [FILE]: "no picture", [PROXY]: "picture" },
      PROXY,
      false,
    ],
    ["a file and a proxy that both fail", true, false, { [FILE]: "error", [PROXY]: "error" }, FILE, true],
    ["a file not on disk, without probing", false, false, {}, FILE, false],
    // The clips' sound is not the track a player plays of the file.
    ["the proxy of a file whose speech is on a later track", true, true, { [FILE]: "picture", [PROXY]: "picture" }, PROXY, false],
    [
      "a file whose speech is on a later track, when its proxy fails",
      true,
      true,
      { [FILE]: "picture", [PROXY]: "error" },
      FILE,
      false,
    ],
  ])("plays %s", async (_label, onDisk, speechOffFirstTrack, outcomes, url, unplayable) => {
    const probed = playersAnswer(outcomes);
    const chosen = await chooseSourceUrl({
      path: "/rec/talk.mkv",
      on_disk: onDisk,
      proxy: "/rec/proxy.mp4",
      speech_off_first_track: speechOffFirstTrack,
    });
    expect(chosen).toEqual({ url, unplayable });
    if (!onDisk) expect(probed).toEqual([]);
  });

  it("marks a file without a proxy unplayable when it fails", async () => {
    playersAnswer({ [FILE]: "error" });
    expect(await chooseSourceUrl({ path: "/rec/talk.mkv", on_disk: true, proxy: null, speech_off_first_track: false })).toEqual({
      url: FILE,
      unplayable: true,
    });
  });

  it("counts a probe that neither loads nor fails within the allowance as playable", async () => {
    vi.useFakeTimers();
    const probed = playersAnswer({ [FILE]: "silent" });
    const chosen = chooseSourceUrl({
      path: "/rec/talk.mkv",
      on_disk: true,
      proxy: "/rec/proxy.mp4",
      speech_off_first_track: false,
    });
    await vi.advanceTimersByTimeAsync(PLAYABLE_PROBE_MS - 1);
    let settled = false;
    void chosen.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await chosen).toEqual({ url: FILE, unplayable: false });
    expect(probed).toEqual([FILE]);
  });
});
