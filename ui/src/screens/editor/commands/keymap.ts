// The editor's key map: chords, the default bindings, the user's overrides and how a chord is shown.

export const SURFACES = ["editor", "timeline", "canvas", "transcript", "inspector"] as const;
export type Surface = (typeof SURFACES)[number];

export interface Binding {
  chord: string;
  action: string;
  in?: readonly Surface[];
  fallsThrough?: boolean;
  whileTyping?: boolean;
  yields?: boolean;
}

/** Command id to the chords the user chose for it; an empty list takes every key away. */
export type ShortcutMap = Readonly<Record<string, readonly string[]>>;

const CANVAS = { in: ["canvas"], fallsThrough: true } as const;
const ARROWS = ["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"] as const;
const DIRECTIONS = ["Left", "Right", "Up", "Down"] as const;

function pairs(chords: readonly string[], actions: readonly string[], flags: Omit<Binding, "chord" | "action"> = {}): Binding[] {
  return chords.map((chord, i) => ({ chord, action: actions[i], ...flags }));
}

const each = (prefix: string, suffix = "") => DIRECTIONS.map((d) => `${prefix}${d}${suffix}`);

/** The order decides among bindings of equal scope. */
export const DEFAULT_BINDINGS: readonly Binding[] = [
  { chord: "Mod+Z", action: "project.undo" },
  { chord: "Mod+Shift+Z", action: "project.redo" },
  { chord: "Mod+S", action: "project.save", whileTyping: true },
  { chord: "Mod+Shift+P", action: "view.commandPalette", whileTyping: true },
  ...pairs(ARROWS, each("overlay.crop.pan"), CANVAS),
  ...pairs(ARROWS, each("overlay.nudge"), CANVAS),
  ...pairs(
    ARROWS.map((a) => `Shift+${a}`),
    each("overlay.nudge", "More"),
    CANVAS,
  ),
  ...pairs(ARROWS, each("framing.pan"), CANVAS),
  ...pairs(
    ["Mod+]", "Mod+[", "Mod+Shift+]", "Mod+Shift+["],
    ["overlay.bringForward", "overlay.sendBackward", "overlay.bringToFront", "overlay.sendToBack"],
  ),
  ...pairs(["Escape", "Escape", "Escape"], ["overlay.crop.finish", "framing.finish", "framing.pane.clear"], {
    fallsThrough: true,
  }),
  ...pairs(
    ["Space", "K", "L", "Shift+L", "J", "ArrowLeft", "ArrowRight", "Shift+ArrowLeft", "Shift+ArrowRight", "Home", "End"],
    [
      "playback.toggle",
      "playback.pause",
      "playback.shuttle",
      "playback.loop",
      "playback.jumpBack",
      "playback.previousFrame",
      "playback.nextFrame",
      "playback.backSecond",
      "playback.forwardSecond",
      "playback.toStart",
      "playback.toEnd",
    ],
  ),
  ...pairs(["ArrowUp", "ArrowDown"], ["navigation.previousEditPoint", "navigation.nextEditPoint"], {
    in: ["editor", "timeline", "canvas"],
  }),
  ...pairs([";", "'"], ["navigation.previousMarker", "navigation.nextMarker"]),
  { chord: "S", action: "timeline.clip.split" },
  { chord: "B", action: "timeline.mode.cut" },
  { chord: "A", action: "timeline.mode.leaveCut", fallsThrough: true },
  { chord: "A", action: "timeline.mode.trim" },
  ...pairs(
    ["Delete", "Backspace", "Shift+Delete", "Shift+Backspace", "Mod+D"],
    ["edit.delete", "edit.delete", "edit.rippleDelete", "edit.rippleDelete", "edit.duplicate"],
  ),
  ...pairs(["Mod+C", "Mod+X", "Mod+V", "Mod+A"], ["edit.copy", "edit.cut", "edit.paste", "selection.all"], { yields: true }),
  ...pairs(["Escape", "Escape"], ["view.leaveFullscreen", "timeline.mode.leaveCut"], { fallsThrough: true }),
  { chord: "Escape", action: "selection.clear" },
  ...pairs(
    ["Alt+ArrowLeft", "Alt+ArrowRight", "Alt+Shift+ArrowLeft", "Alt+Shift+ArrowRight"],
    ["edit.nudgeEarlier", "edit.nudgeLater", "edit.nudgeEarlierMore", "edit.nudgeLaterMore"],
  ),
  ...pairs(
    ["M", "I", "O", "Shift+I", "Shift+O", "Alt+X", "Shift+X", "=", "-", "Shift+Z", "N", "R", "X", "P", "F", "Shift+/"],
    [
      "marker.add",
      "range.setIn",
      "range.setOut",
      "range.goToIn",
      "range.goToOut",
      "range.clear",
      // Trimming by keys: In and Out around what goes, then this.
      "range.rippleDelete",
      "view.zoomIn",
      "view.zoomOut",
      "view.zoomToFit",
      "view.toggleSnapping",
      "framing.byHand",
      "framing.byHand",
      "follow.pin",
      "view.fullscreen",
      "view.shortcuts",
    ],
  ),
];

const RESERVED = new Set([
  "Mod+L",
  "Mod+N",
  "Mod+R",
  "Mod+T",
  "Mod+W",
  "Mod+Q",
  "Mod+Shift+N",
  "Mod+Shift+R",
  "Mod+Shift+T",
  "Mod+Shift+W",
]);

/** Chords the web view keeps for itself. */
export function isReserved(chord: string): boolean {
  return RESERVED.has(chord);
}

/** Whether a platform or user-agent text names an Apple system. */
export function isApplePlatform(text: string): boolean {
  return /mac|iphone|ipad|ipod/i.test(text);
}

export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const PHYSICAL: Readonly<Record<string, string>> = {
  BracketLeft: "[",
  BracketRight: "]",
  Semicolon: ";",
  Quote: "'",
  Equal: "=",
  Minus: "-",
  Slash: "/",
  Comma: ",",
  Period: ".",
  Backslash: "\\",
};

// Alt and Shift change the produced character with the layout; the physical key does not.
function physicalKey(code: string, key: string): string {
  const letter = /^Key([A-Z])$/.exec(code);
  if (letter) return letter[1];
  const digit = /^Digit([0-9])$/.exec(code);
  if (digit) return digit[1];
  return PHYSICAL[code] ?? key;
}

function keyName(key: string): string {
  if (key === " " || key === "Spacebar") return "Space";
  if (key === "Esc") return "Escape";
  return key.length === 1 ? key.toUpperCase() : key;
}

/** The chord text of a key press: modifiers in a fixed order, then the key. */
export function chordOf(press: KeyPress, apple: boolean): string {
  const mod = apple ? press.metaKey : press.ctrlKey;
  const other = apple ? press.ctrlKey : press.metaKey;
  const single = press.key.length === 1 && press.key !== " ";
  const fromPhysical = press.altKey || (press.shiftKey && single && !/^\p{L}$/u.test(press.key));
  const key = keyName(fromPhysical ? physicalKey(press.code, press.key) : press.key);
  const parts: string[] = [];
  if (mod) parts.push("Mod");
  if (other) parts.push(apple ? "Ctrl" : "Meta");
  if (press.altKey) parts.push("Alt");
  if (press.shiftKey) parts.push("Shift");
  parts.push(key);
  return parts.join("+");
}

export interface PressPlace {
  surface: Surface;
  typing: boolean;
  modal: boolean;
}

/** The bindings to try for a chord, narrowest scope first, then the unscoped ones, each in key-map order. */
export function bindingsFor(bindings: readonly Binding[], chord: string, place: PressPlace): Binding[] {
  if (place.modal) return [];
  const kept = bindings.filter((b) => b.chord === chord && (!place.typing || b.whileTyping));
  const scoped = kept.filter((b) => b.in?.includes(place.surface));
  // Array.prototype.sort is stable, so equal scopes keep the table order.
  scoped.sort((a, b) => (a.in?.length ?? 0) - (b.in?.length ?? 0));
  return [...scoped, ...kept.filter((b) => !b.in)];
}

/** The effective bindings: each overridden command takes its chords at its first default row. */
export function withOverrides(overrides: ShortcutMap, defaults: readonly Binding[] = DEFAULT_BINDINGS): Binding[] {
  const seen = new Set<string>();
  const out: Binding[] = [];
  for (const row of defaults) {
    const chosen = Object.hasOwn(overrides, row.action) ? overrides[row.action] : undefined;
    if (!chosen) {
      out.push(row);
      continue;
    }
    if (seen.has(row.action)) continue;
    seen.add(row.action);
    for (const chord of chosen) out.push({ ...row, chord });
  }
  for (const [action, chords] of Object.entries(overrides)) {
    if (defaults.some((b) => b.action === action)) continue;
    for (const chord of chords) out.push({ chord, action });
  }
  return out;
}

export function chordsOf(bindings: readonly Binding[], action: string): string[] {
  return bindings.filter((b) => b.action === action).map((b) => b.chord);
}

export function firstChordOf(bindings: readonly Binding[], action: string): string | null {
  return bindings.find((b) => b.action === action)?.chord ?? null;
}

function surfacesOf(binding: Binding | undefined): readonly Surface[] {
  return binding?.in ?? SURFACES;
}

/** Bindings of another command on this chord that would answer where this command answers. */
export function conflictsOf(bindings: readonly Binding[], action: string, chord: string): Binding[] {
  const own = surfacesOf(bindings.find((b) => b.action === action) ?? DEFAULT_BINDINGS.find((b) => b.action === action));
  return bindings.filter(
    (b) => b.chord === chord && b.action !== action && !b.fallsThrough && surfacesOf(b).some((s) => own.includes(s)),
  );
}

/** A command's keys before the user changed them. */
export const defaultKeysOf = (action: string) => chordsOf(DEFAULT_BINDINGS, action);

const KEY_TEXT: Readonly<Record<string, string>> = {
  ArrowLeft: "←",
  ArrowRight: "→",
  ArrowUp: "↑",
  ArrowDown: "↓",
  Escape: "Esc",
  Delete: "Del",
  Backspace: "⌫",
};

const APPLE_MODIFIERS: readonly [string, string][] = [
  ["Ctrl", "⌃"],
  ["Alt", "⌥"],
  ["Shift", "⇧"],
  ["Mod", "⌘"],
];

function splitChord(chord: string): { modifiers: string[]; key: string } {
  // A chord ending in "+" has the plus key itself.
  const at = chord.endsWith("+") ? chord.length - 1 : chord.lastIndexOf("+") + 1;
  const head = chord.slice(0, Math.max(0, at - 1));
  return { modifiers: head ? head.split("+") : [], key: chord.slice(at) };
}

/** A chord as the user reads it on this platform. */
export function chordText(chord: string, apple: boolean): string {
  const { modifiers, key } = splitChord(chord);
  const shown = KEY_TEXT[key] ?? key;
  if (apple) {
    return (
      APPLE_MODIFIERS.filter(([name]) => modifiers.includes(name))
        .map(([, symbol]) => symbol)
        .join("") + shown
    );
  }
  return [...modifiers.map((m) => (m === "Mod" ? "Ctrl" : m)), shown].join("+");
}
