// Key presses in the editor window run commands through the key map.
import { bindingsFor, chordOf, SURFACES, type Binding, type Surface } from "./keymap";

export interface KeyRouting {
  /** The effective bindings now (they change when the user rebinds a key). */
  bindings: () => readonly Binding[];
  apple: boolean;
  /** Runs the command when it is available; says whether it ran. */
  run: (action: string) => boolean;
}

const SLIDER_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

function elementOf(target: EventTarget | null): Element | null {
  return target instanceof Element ? target : null;
}

/** The surface named by the nearest enclosing `data-editor-surface`, if any. */
export function surfaceOf(target: EventTarget | null): Surface | null {
  const value = elementOf(target)?.closest("[data-editor-surface]")?.getAttribute("data-editor-surface");
  return SURFACES.find((s) => s === value) ?? null;
}

/** Whether `key` pressed on `target` belongs to what the user is typing or sliding rather than to a command. */
export function isTyping(target: EventTarget | null, key: string): boolean {
  const element = elementOf(target);
  if (!element) return false;
  if (element instanceof HTMLInputElement && element.type === "range") return SLIDER_KEYS.has(key);
  if (element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement)
    return true;
  return element.closest('[contenteditable]:not([contenteditable="false"])') != null;
}

function isModal(target: EventTarget | null): boolean {
  return elementOf(target)?.closest('[role="dialog"], [role="alertdialog"], [role="menu"]') != null;
}

/** Tries the bindings of one key press in order; suppresses the key's own handling unless it is left to the web view. */
export function handleKey(event: KeyboardEvent, remembered: Surface, routing: KeyRouting): void {
  if (event.defaultPrevented || event.isComposing) return;
  const chord = chordOf(event, routing.apple);
  const place = {
    surface: surfaceOf(event.target) ?? remembered,
    typing: isTyping(event.target, event.key),
    modal: isModal(event.target),
  };
  for (const binding of bindingsFor(routing.bindings(), chord, place)) {
    const ran = routing.run(binding.action);
    if (!ran && binding.fallsThrough) continue;
    if (ran || !binding.yields) event.preventDefault();
    return;
  }
}

/** Listens on the window while the editor is shown; gives the function that stops listening. */
export function listenForKeys(win: Window, routing: KeyRouting): () => void {
  let remembered: Surface = "editor";
  const onPointer = (event: PointerEvent) => {
    remembered = surfaceOf(event.target) ?? "editor";
  };
  const onKey = (event: KeyboardEvent) => handleKey(event, remembered, routing);
  win.addEventListener("pointerdown", onPointer, true);
  win.addEventListener("keydown", onKey);
  return () => {
    win.removeEventListener("pointerdown", onPointer, true);
    win.removeEventListener("keydown", onKey);
  };
}
