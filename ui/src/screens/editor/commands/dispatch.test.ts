import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { handleKey, listenForKeys } from "./dispatch";
import { DEFAULT_BINDINGS } from "./keymap";

const PAGE = `
  <div data-editor-surface="canvas"><button id="canvas">picture</button></div>
  <div data-editor-surface="transcript">
    <p id="words">words</p>
    <input id="caption" />
    <div contenteditable="true"><span id="editable">text</span></div>
  </div>
  <div data-editor-surface="timeline"><input id="slider" type="range" /></div>
  <div role="dialog"><button id="dialog">ok</button></div>
  <button id="outside">outside</button>
`;

function routing(available: string[]) {
  const tried: string[] = [];
  return {
    tried,
    routing: {
      bindings: () => DEFAULT_BINDINGS,
      apple: false,
      run: (action: string) => {
        tried.push(action);
        return available.includes(action);
      },
    },
  };
}

function keyDown(key: string, init: KeyboardEventInit = {}): KeyboardEvent {
  return new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
}

describe("handleKey", () => {
  beforeEach(() => {
    document.body.innerHTML = PAGE;
  });

  it.each<[string, string, string, KeyboardEventInit, string[], string[], boolean]>([
    [
      "ArrowLeft on the canvas with nothing under way steps a frame back",
      "canvas",
      "ArrowLeft",
      { code: "ArrowLeft" },
      ["playback.previousFrame"],
      ["overlay.crop.panLeft", "overlay.nudgeLeft", "framing.panLeft", "playback.previousFrame"],
      true,
    ],
    [
      "ArrowLeft on the canvas nudges a selected overlay and stops",
      "canvas",
      "ArrowLeft",
      { code: "ArrowLeft" },
      ["overlay.nudgeLeft", "playback.previousFrame"],
      ["overlay.crop.panLeft", "overlay.nudgeLeft"],
      true,
    ],
    [
      "Mod+C with nothing to copy leaves the text copy to the page",
      "words",
      "c",
      { code: "KeyC", ctrlKey: true },
      [],
      ["edit.copy"],
      false,
    ],
    [
      "Mod+Z in the caption field is not the key map's",
      "caption",
      "z",
      { code: "KeyZ", ctrlKey: true },
      ["project.undo"],
      [],
      false,
    ],
    ["Mod+S saves from a text field", "caption", "s", { code: "KeyS", ctrlKey: true }, ["project.save"], ["project.save"], true],
    ["an editable element counts as typing", "editable", " ", { code: "Space" }, ["playback.toggle"], [], false],
    ["nothing runs inside a dialog", "dialog", "s", { code: "KeyS", ctrlKey: true }, ["project.save"], [], false],
    [
      "Escape while cropping ends the crop only",
      "outside",
      "Escape",
      { code: "Escape" },
      ["overlay.crop.finish", "selection.clear"],
      ["overlay.crop.finish"],
      true,
    ],
    [
      "Escape with nothing going on clears the selection",
      "outside",
      "Escape",
      { code: "Escape" },
      ["selection.clear"],
      [
        "overlay.crop.finish",
        "framing.finish",
        "framing.pane.clear",
        "view.leaveFullscreen",
        "timeline.mode.leaveCut",
        "selection.clear",
      ],
      true,
    ],
    [
      "a command that cannot run still keeps the key from the page",
      "outside",
      "k",
      { code: "KeyK" },
      [],
      ["playback.pause"],
      true,
    ],
    ["a slider keeps its arrows", "slider", "ArrowLeft", { code: "ArrowLeft" }, ["playback.previousFrame"], [], false],
    ["a slider does not keep Space", "slider", " ", { code: "Space" }, ["playback.toggle"], ["playback.toggle"], true],
    ["an unbound key does nothing", "outside", "q", { code: "KeyQ" }, [], [], false],
  ])("%s", (_name, target, key, init, available, expectedTried, prevented) => {
    const { tried, routing: route } = routing(available);
    const event = keyDown(key, init);
    document.getElementById(target)!.addEventListener("keydown", (e) => handleKey(e, "editor", route), { once: true });
    document.getElementById(target)!.dispatchEvent(event);
    expect(tried).toEqual(expectedTried);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it.each([
    ["a key another handler consumed", { code: "KeyK" }, true],
    ["a key of text composition", { code: "KeyK", isComposing: true }, false],
  ])("ignores %s", (_name, init, consumed) => {
    const { tried, routing: route } = routing(["playback.pause"]);
    const event = keyDown("k", init);
    if (consumed) event.preventDefault();
    handleKey(event, "editor", route);
    expect(tried).toEqual([]);
  });
});

describe("listenForKeys", () => {
  let stop: () => void = () => undefined;
  beforeEach(() => {
    document.body.innerHTML = PAGE;
  });
  afterEach(() => stop());

  it("takes the surface of the last pointer press for keys outside any surface", () => {
    const { tried, routing: route } = routing(["overlay.nudgeLeft"]);
    stop = listenForKeys(window, route);
    document.getElementById("canvas")!.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
    document.body.dispatchEvent(keyDown("ArrowLeft", { code: "ArrowLeft" }));
    expect(tried).toEqual(["overlay.crop.panLeft", "overlay.nudgeLeft"]);

    tried.length = 0;
    document.getElementById("outside")!.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true }));
    document.body.dispatchEvent(keyDown("ArrowLeft", { code: "ArrowLeft" }));
    expect(tried).toEqual(["playback.previousFrame"]);
  });

  it("stops listening when the editor closes", () => {
    const { tried, routing: route } = routing(["playback.pause"]);
    listenForKeys(window, route)();
    document.body.dispatchEvent(keyDown("k", { code: "KeyK" }));
    expect(tried).toEqual([]);
  });
});
