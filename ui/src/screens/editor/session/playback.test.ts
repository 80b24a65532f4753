import { expect, it, vi } from "vitest";
import { Playback } from "./playback";

const made = () => {
  const playback = new Playback({ rate: 1, loop: false, volume: 1, muted: false });
  playback.setLength(10_000);
  return playback;
};

it.each([
  ["inside the clip", 2500, 2500],
  ["before its start", -40, 0],
  ["past its end", 12_000, 10_000],
  ["at no time", NaN, 0],
])("seeks %s", (_label, asked, at) => {
  const playback = made();
  playback.seek(asked);
  expect(playback.state.playhead).toBe(at);
});

it("plays from the start when it stands at the end, and a pause ends any shuttle", () => {
  const playback = made();
  playback.seek(10_000);
  playback.play();
  expect(playback.state).toMatchObject({ playing: true, playhead: 0 });
  playback.set({ shuttle: 3 });
  playback.pause();
  expect(playback.state).toMatchObject({ playing: false, shuttle: 0 });
});

it("pulls the playhead back when the clip gets shorter", () => {
  const playback = made();
  playback.seek(9000);
  playback.setLength(4000);
  expect(playback.state.playhead).toBe(4000);
});

it("tells its listeners about changes only", () => {
  const playback = made();
  const heard = vi.fn();
  const stop = playback.subscribe(heard);
  playback.seek(100);
  playback.seek(100);
  playback.set({ rate: 2 });
  stop();
  playback.seek(200);
  expect(heard.mock.calls.map(([state]) => [state.playhead, state.rate])).toEqual([
    [100, 1],
    [100, 2],
  ]);
});
