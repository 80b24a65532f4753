import { fireEvent } from "@testing-library/react";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { ARROW_STEP_S, takePlayerKey } from "./player-keys";

/** A player with the system's controls, at `seconds` of a file `duration` long, paused unless `playing`. */
function mountPlayer(seconds: number, duration: number, playing = false) {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(createElement("video", { controls: true, onKeyDownCapture: takePlayerKey })));
  const video = host.querySelector("video")!;
  let time = seconds;
  let paused = !playing;
  Object.defineProperties(video, {
    duration: { get: () => duration },
    currentTime: { get: () => time, set: (value: number) => (time = value) },
    paused: { get: () => paused },
    play: { value: () => ((paused = false), Promise.resolve()) },
    pause: { value: () => void (paused = true) },
  });
  // What the player's own controls would have made of the key.
  const reachedControls: string[] = [];
  video.addEventListener("keydown", (event) => reachedControls.push(event.key));
  return { video, time: () => time, paused: () => paused, reachedControls, unmount: () => act(() => root.unmount()) };
}

let unmount = () => undefined as void;
afterEach(() => {
  unmount();
  document.body.replaceChildren();
});

describe("the keys on a clip's player", () => {
  it.each([
    { case: "Right moves it on", key: "ArrowRight", from: 8, to: 8 + ARROW_STEP_S },
    { case: "Left moves it back", key: "ArrowLeft", from: 8, to: 8 - ARROW_STEP_S },
    { case: "Left near the start stops at the start", key: "ArrowLeft", from: 2, to: 0 },
    { case: "Right near the end stops at the end", key: "ArrowRight", from: 18, to: 20 },
  ])("$case by seconds, and its controls do not step a frame as well", ({ key, from, to }) => {
    const player = mountPlayer(from, 20);
    unmount = player.unmount;
    fireEvent.keyDown(player.video, { key });
    expect(player.time()).toBe(to);
    expect(player.reachedControls).toEqual([]);
  });

  it.each([
    { case: "a paused player", playing: false, after: false },
    { case: "a playing one", playing: true, after: true },
  ])("Space plays or pauses $case once, and its controls do not toggle it back", ({ playing, after }) => {
    const player = mountPlayer(8, 20, playing);
    unmount = player.unmount;
    fireEvent.keyDown(player.video, { key: " " });
    expect(player.paused()).toBe(after);
    expect(player.reachedControls).toEqual([]);
  });

  it.each(["ArrowUp", "Home", "Enter"])("leaves %j to the player's controls", (key) => {
    const player = mountPlayer(8, 20);
    unmount = player.unmount;
    fireEvent.keyDown(player.video, { key });
    expect(player.time()).toBe(8);
    expect(player.reachedControls).toEqual([key]);
  });
});
