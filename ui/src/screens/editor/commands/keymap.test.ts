import { describe, expect, it } from "vitest";
import {
  bindingsFor,
  chordOf,
  chordsOf,
  chordText,
  conflictsOf,
  DEFAULT_BINDINGS,
  firstChordOf,
  isApplePlatform,
  isReserved,
  withOverrides,
  type KeyPress,
  type Surface,
} from "./keymap";

const press = (key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("chordOf", () => {
  it.each([
    ["Control on Linux is Mod", press("z", "KeyZ", { ctrlKey: true }), false, "Mod+Z"],
    ["Command on Apple is Mod", press("z", "KeyZ", { metaKey: true }), true, "Mod+Z"],
    ["Control on Apple is Ctrl", press("z", "KeyZ", { ctrlKey: true }), true, "Ctrl+Z"],
    ["the Super key on Linux is Meta", press("z", "KeyZ", { metaKey: true }), false, "Meta+Z"],
    [
      "modifier order",
      press("Z", "KeyZ", { ctrlKey: true, metaKey: true, altKey: true, shiftKey: true }),
      false,
      "Mod+Meta+Alt+Shift+Z",
    ],
    ["space bar", press(" ", "Space"), false, "Space"],
    ["old space name", press("Spacebar", "Space"), false, "Space"],
    ["old escape name", press("Esc", "Escape"), false, "Escape"],
    ["named keys stay", press("ArrowLeft", "ArrowLeft", { shiftKey: true }), false, "Shift+ArrowLeft"],
    ["Shift with a letter keeps the letter", press("Z", "KeyZ", { shiftKey: true }), false, "Shift+Z"],
    ["Shift with a non-Latin letter keeps it", press("Ä", "Quote", { shiftKey: true }), false, "Shift+Ä"],
    ["Shift+/ on a US layout", press("?", "Slash", { shiftKey: true }), false, "Shift+/"],
    ["Shift+/ on a layout where it gives another sign", press("_", "Slash", { shiftKey: true }), false, "Shift+/"],
    ["Shift with a digit key", press("&", "Digit1", { shiftKey: true }), false, "Shift+1"],
    ["Alt on Apple produces a symbol; the letter is kept", press("≈", "KeyX", { altKey: true }), true, "Alt+X"],
    ["Alt with brackets", press("“", "BracketLeft", { altKey: true }), false, "Alt+["],
    ["Alt with an arrow", press("ArrowLeft", "ArrowLeft", { altKey: true, shiftKey: true }), false, "Alt+Shift+ArrowLeft"],
    ["Alt with an unlisted physical key gives its name", press("F5", "F5", { altKey: true }), false, "Alt+F5"],
    ["brackets with Mod and Shift", press("{", "BracketLeft", { ctrlKey: true, shiftKey: true }), false, "Mod+Shift+["],
    ["plain punctuation", press(";", "Semicolon"), false, ";"],
  ])("%s", (_name, keyPress, apple, chord) => {
    expect(chordOf(keyPress, apple)).toBe(chord);
  });

  it.each([
    ["MacIntel", true],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)", true],
    ["iPad", true],
    ["IPOD", true],
    ["Linux x86_64", false],
    ["Win32", false],
  ])("%s is Apple: %s", (text, apple) => {
    expect(isApplePlatform(text)).toBe(apple);
  });
});

describe("bindingsFor", () => {
  const actions = (chord: string, surface: Surface, typing = false, modal = false) =>
    bindingsFor(DEFAULT_BINDINGS, chord, { surface, typing, modal }).map((b) => b.action);

  it("holds the 78 default bindings", () => {
    expect(DEFAULT_BINDINGS).toHaveLength(78);
  });

  it.each<[string, string, Surface, boolean, string[]]>([
    [
      "arrows on the canvas try crop, nudge, hand framing, then the playhead",
      "ArrowLeft",
      "canvas",
      false,
      ["overlay.crop.panLeft", "overlay.nudgeLeft", "framing.panLeft", "playback.previousFrame"],
    ],
    [
      "the narrower scope comes before the wider one",
      "ArrowUp",
      "canvas",
      false,
      ["overlay.crop.panUp", "overlay.nudgeUp", "framing.panUp", "navigation.previousEditPoint"],
    ],
    ["arrows in the timeline skip canvas bindings", "ArrowLeft", "timeline", false, ["playback.previousFrame"]],
    ["ArrowUp in the transcript has no binding", "ArrowUp", "transcript", false, []],
    ["Shift+X takes out what lies from In to Out", "Shift+X", "timeline", false, ["range.rippleDelete"]],
    [
      "Escape unwinds in order",
      "Escape",
      "timeline",
      false,
      [
        "overlay.crop.finish",
        "framing.finish",
        "framing.pane.clear",
        "view.leaveFullscreen",
        "timeline.mode.leaveCut",
        "selection.clear",
      ],
    ],
    ["A leaves cut mode before choosing trim", "A", "editor", false, ["timeline.mode.leaveCut", "timeline.mode.trim"]],
    ["Mod+S saves while typing", "Mod+S", "inspector", true, ["project.save"]],
    ["the palette opens while typing", "Mod+Shift+P", "transcript", true, ["view.commandPalette"]],
    ["Space does not play while typing", "Space", "transcript", true, []],
    ["Mod+Z does not undo while typing", "Mod+Z", "transcript", true, []],
  ])("%s", (_name, chord, surface, typing, expected) => {
    expect(actions(chord, surface, typing)).toEqual(expected);
  });

  it("offers nothing inside a dialog or menu", () => {
    expect(actions("Mod+S", "editor", true, true)).toEqual([]);
  });
});

describe("withOverrides", () => {
  it.each<[string, Record<string, string[]>, string, string[]]>([
    ["a new key replaces the default", { "playback.toggle": ["Enter"] }, "playback.toggle", ["Enter"]],
    ["an empty list leaves the command without keys", { "playback.toggle": [] }, "playback.toggle", []],
    ["one chord replaces both default rows", { "framing.byHand": ["H"] }, "framing.byHand", ["H"]],
    ["two chords for one command", { "marker.add": ["M", "Shift+M"] }, "marker.add", ["M", "Shift+M"]],
    ["a command without a default row gets plain bindings", { "playback.mute": ["Shift+M"] }, "playback.mute", ["Shift+M"]],
  ])("%s", (_name, overrides, action, chords) => {
    expect(chordsOf(withOverrides(overrides), action)).toEqual(chords);
  });

  it("keeps the place, scope and flags of the first default row", () => {
    const bindings = withOverrides({ "overlay.nudgeLeft": ["H"], "playback.mute": ["U"] });
    const at = bindings.findIndex((b) => b.action === "overlay.nudgeLeft");
    expect(bindings[at]).toEqual({ chord: "H", action: "overlay.nudgeLeft", in: ["canvas"], fallsThrough: true });
    expect(bindings[at - 1].action).toBe("overlay.crop.panDown");
    expect(bindings.at(-1)).toEqual({ chord: "U", action: "playback.mute" });
  });

  it("frees Space once play and pause has moved", () => {
    const bindings = withOverrides({ "playback.toggle": ["Enter"] });
    expect(bindingsFor(bindings, "Space", { surface: "editor", typing: false, modal: false })).toEqual([]);
    expect(firstChordOf(bindings, "playback.toggle")).toBe("Enter");
  });
});

describe("conflicts and reserved chords", () => {
  it.each([
    ["K already runs pause", "marker.add", "K", ["playback.pause"]],
    ["S already runs split", "marker.add", "S", ["timeline.clip.split"]],
    ["falling-through bindings never conflict", "marker.add", "Escape", ["selection.clear"]],
    ["canvas arrows yield to the playhead step", "marker.add", "ArrowLeft", ["playback.previousFrame"]],
    ["a command's own chord is no conflict", "marker.add", "M", []],
    ["a free chord", "marker.add", "Shift+M", []],
    ["scoped bindings meet an unscoped command", "marker.add", "ArrowUp", ["navigation.previousEditPoint"]],
  ])("%s", (_name, action, chord, conflicting) => {
    expect(conflictsOf(DEFAULT_BINDINGS, action, chord).map((b) => b.action)).toEqual(conflicting);
  });

  it("judges surfaces by the command's own scope", () => {
    const bindings = [
      { chord: "Q", action: "a", in: ["transcript" as const] },
      { chord: "W", action: "b", in: ["canvas" as const] },
    ];
    expect(conflictsOf(bindings, "b", "Q")).toEqual([]);
    expect(conflictsOf(bindings, "c", "Q").map((b) => b.action)).toEqual(["a"]);
  });

  it.each([
    ["Mod+T", true],
    ["Mod+Shift+W", true],
    ["Mod+Q", true],
    ["Mod+Z", false],
    ["T", false],
    ["Meta+T", false],
  ])("%s reserved: %s", (chord, reserved) => {
    expect(isReserved(chord)).toBe(reserved);
  });
});

describe("chordText", () => {
  it.each([
    ["Mod+Shift+Z", "Ctrl+Shift+Z", "⇧⌘Z"],
    ["Alt+Shift+ArrowLeft", "Alt+Shift+←", "⌥⇧←"],
    ["Mod+Alt+K", "Ctrl+Alt+K", "⌥⌘K"],
    ["Ctrl+Shift+K", "Ctrl+Shift+K", "⌃⇧K"],
    ["Escape", "Esc", "Esc"],
    ["Shift+Delete", "Shift+Del", "⇧Del"],
    ["Backspace", "⌫", "⌫"],
    ["ArrowDown", "↓", "↓"],
    ["Mod++", "Ctrl++", "⌘+"],
    ["Shift+/", "Shift+/", "⇧/"],
  ])("%s", (chord, elsewhere, apple) => {
    expect(chordText(chord, false)).toBe(elsewhere);
    expect(chordText(chord, true)).toBe(apple);
  });
});
