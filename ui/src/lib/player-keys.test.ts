import { fireEvent } from "@testing-library/react";
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { ARROW_STEP_S, stepByArrowKey } from "./player-keys";

/** A player with the page's controls, at `seconds` of a file `duration` long. */
function mountPlayer(seconds: number, duration: number) {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  act(() => root.render(createElement("video", { controls: true, onKeyDownCapture: stepByArrowKey })));
  const video = host.querySelector("video")!;
  let time = seconds;
  Object.defineProperties(video, {
    duration: { get: () => duration },
    currentTime: { get: () => time, set: (value: number) => (time = value) },
  });
  // What the player's own controls would have made of the key.
  const reachedControls: string[] = [];
  video.addEventListener("keydown", (event) => reachedControls.push(event.key));
  return { video, time: () => time, reachedControls, unmount: () => act(() => root.unmount()) };
}

let unmount = () => undefined as void;
afterEach(() => {
  unmount();
  document.body.replaceChildren();
});

describe("the arrow keys on a clip's player", () => {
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

  it.each(["ArrowUp", "Home", " "])("leaves %j to the player's controls", (key) => {
    const player = mountPlayer(8, 20);
    unmount = player.unmount;
    fireEvent.keyDown(player.video, { key });
    expect(player.time()).toBe(8);
    expect(player.reachedControls).toEqual([key]);
  });
});
