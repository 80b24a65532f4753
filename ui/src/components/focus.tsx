// Where the keyboard's focus goes, so that it never drops to the page's body: back to what
// opened a dialog or menu, on to what replaced a control that went away, and onto the
// heading of a screen that was just opened.
import { useEffect, useRef } from "react";

const TABBABLE =
  "a[href], button, input:not([type=hidden]), select, textarea, summary, video[controls], audio[controls], [tabindex], [contenteditable=true]";
// Layers that take the focus while open and hand it back when they close.
const LAYER = "[role=dialog], [role=alertdialog], [role=menu], [role=listbox], [data-radix-popper-content-wrapper]";

const usable = (element: Element): element is HTMLElement =>
  element instanceof HTMLElement &&
  element.isConnected &&
  !element.matches(":disabled") &&
  !element.closest("[inert], [aria-hidden=true]") &&
  element.checkVisibility?.({ visibilityProperty: true }) !== false;

/** The controls in `root` that Tab reaches, in document order. */
export function tabbablesIn(root: ParentNode = document): HTMLElement[] {
  return [...root.querySelectorAll(TABBABLE)].filter(
    (element): element is HTMLElement => usable(element) && element.tabIndex >= 0,
  );
}

/** Focuses the first control of `root` that Tab reaches; answers whether there was one. */
export function focusFirstIn(root: ParentNode): boolean {
  const first = tabbablesIn(root)[0];
  first?.focus();
  return first !== undefined;
}

const mainHeading = () => document.querySelector<HTMLElement>("main h1") ?? document.querySelector<HTMLElement>("h1");

/** Puts the focus on the level-one heading of what the page shows (or its main area); answers whether it could. */
export function focusMainHeading(): boolean {
  const target = mainHeading() ?? document.querySelector<HTMLElement>("main");
  if (!target) return false;
  if (target.tabIndex < 0 && !target.hasAttribute("tabindex")) target.tabIndex = -1;
  target.focus({ preventScroll: true });
  target.scrollIntoView({ block: "nearest" });
  return document.activeElement === target;
}

/** The first Tab stop of a frame: a link past the navigation to the screen's heading. */
export function SkipToContent() {
  return (
    <a
      href="#content"
      data-slot="skip-to-content"
      className="sr-only z-[100] rounded-md bg-background px-3 py-2 text-sm font-medium text-foreground shadow-md focus:not-sr-only focus:fixed focus:top-2 focus:left-2 focus-visible:ring-2 focus-visible:ring-ring"
      onClick={(event) => {
        event.preventDefault();
        focusMainHeading();
      }}
    >
      Skip to content
    </a>
  );
}

// Set while a new screen has yet to show its heading: that heading takes the focus then.
let screenChanging = false;

/**
 * Puts the focus on the new screen's level-one heading whenever `screen` (a key of the shown
 * screen, null while nothing is shown) changes, once the screen has drawn it; the first screen
 * leaves the focus to the page, whose first Tab stop is the skip link. A field the new screen
 * focused itself keeps it.
 */
export function useScreenHeadingFocus(screen: string | null) {
  const shown = useRef(screen);
  useEffect(() => {
    const before = shown.current;
    shown.current = screen;
    if (before === null || before === screen) return;
    screenChanging = true;
    let watcher: MutationObserver | null = null;
    let handBack = 0;
    const done = () => {
      screenChanging = false;
      watcher?.disconnect();
      window.removeEventListener("pointerdown", stop, true);
    };
    const focusUnlessTyping = () => {
      const active = document.activeElement;
      const typing =
        active instanceof HTMLElement && active.closest("main") && active.matches("input, textarea, [contenteditable=true]");
      if (!typing && active !== mainHeading()) focusMainHeading();
    };
    const tryFocus = () => {
      if (!mainHeading()) return false;
      focusUnlessTyping();
      watcher?.disconnect();
      // A menu or dialog that led here hands the focus back to its opener a moment later: the heading keeps it.
      handBack = window.setTimeout(
        () =>
          (handBack = window.setTimeout(() => {
            focusUnlessTyping();
            done();
          }, 0)),
        0,
      );
      return true;
    };
    const stop = () => {
      window.clearTimeout(handBack);
      done();
    };
    if (tryFocus()) return stop;
    watcher = new MutationObserver(tryFocus);
    watcher.observe(document.body, { childList: true, subtree: true });
    // A click on the new screen before its heading shows chooses the focus itself.
    window.addEventListener("pointerdown", stop, true);
    return stop;
  }, [screen]);
}

/**
 * When work the user was watching ends, puts the focus on what it made (`result()`, such as the
 * first clip of a finished run), unless the user went on to something else meanwhile: it was
 * watched while the focus was on nothing or on the screen's heading.
 */
export function useFocusOnResult(working: boolean, result: () => HTMLElement | null) {
  const was = useRef(working);
  useEffect(() => {
    const ended = was.current && !working;
    was.current = working;
    const active = document.activeElement;
    if (!ended || (active && active !== document.body && active !== mainHeading())) return;
    const target = result();
    if (!target) return;
    if (target.tabIndex < 0 && !target.hasAttribute("tabindex")) target.tabIndex = -1;
    target.focus();
  }, [working, result]);
}

interface Spot {
  /** The node that held the focused control, and its neighbours when it went. */
  parent: Node;
  previous: Node | null;
}

const follows = (reference: Node, node: Node) => {
  const position = reference.compareDocumentPosition(node);
  return (position & Node.DOCUMENT_POSITION_FOLLOWING) !== 0 && (position & Node.DOCUMENT_POSITION_CONTAINED_BY) === 0;
};

/** The first control at or after a place in `root` (the page outside its layers), else the last one before it. */
function controlNear(after: (node: Node) => boolean, root?: Element): HTMLElement | undefined {
  const controls = root ? tabbablesIn(root) : tabbablesIn().filter((control) => !control.closest(LAYER));
  return controls.find(after) ?? controls.findLast((control) => !after(control));
}

/**
 * What now stands where the control went, when it can take the focus: a word put back in place
 * of its field, say, even where a group lets Tab reach only one of its members.
 */
function replacementAt({ parent, previous }: Spot): HTMLElement | undefined {
  if (!parent.isConnected || (previous && previous.parentNode !== parent)) return undefined;
  const there = previous ? previous.nextSibling : parent.firstChild;
  if (!(there instanceof HTMLElement)) return undefined;
  const candidate = there.matches(TABBABLE) ? there : there.querySelector<HTMLElement>(TABBABLE);
  return candidate && usable(candidate) && !candidate.closest(LAYER) ? candidate : undefined;
}

function afterSpot({ parent, previous }: Spot): (node: Node) => boolean {
  if (previous?.isConnected && previous.parentNode === parent) return (node) => follows(previous, node);
  // The first child went: everything inside the parent counts as after it.
  return (node) => parent.contains(node) || follows(parent, node);
}

/**
 * Watches the focus for the whole page and moves it where the user expects when the control
 * that held it goes away or turns unusable. Mounted once, at the top.
 */
export function FocusKeeper() {
  useEffect(() => {
    let current: HTMLElement | null = null;
    // The layer the focused control was in when it took the focus: it may go before the layer does.
    let layer: Element | null = null;
    // The last control focused outside any layer: what opened the layer that has the focus now.
    let opener: HTMLElement | null = null;
    const spots = new WeakMap<HTMLElement, Spot>();
    // A control that went busy with the focus, and the controls there were then.
    let busy: { control: HTMLElement; before: Set<Element> } | null = null;
    let pending = 0;

    const controlsNow = () => new Set(document.querySelectorAll(TABBABLE));
    const lost = () => {
      const active = document.activeElement;
      return !active || active === document.body || (active instanceof HTMLElement && active.matches(":disabled"));
    };
    const addedAfter = ({ control, before }: { control: HTMLElement; before: Set<Element> }) =>
      tabbablesIn().find((added) => !before.has(added) && follows(control, added) && !added.closest(LAYER));
    const focusOr = (control: HTMLElement | undefined) => (control ? control.focus() : void focusMainHeading());
    const settle = () => {
      pending = 0;
      if (!current || !lost() || screenChanging) return;
      if (busy?.control === current && usable(current)) return void (addedAfter(busy) ?? current).focus();
      // A click on empty space leaves a usable control behind: the user moved the focus away.
      if (usable(current) && document.activeElement !== current) return;
      if (layer?.isConnected) {
        // A layer on its way out hands the focus back itself, or is gone in a moment.
        if (layer.getAttribute("data-state") === "closed") return;
        const spot = spots.get(current);
        return void controlNear(spot ? afterSpot(spot) : () => true, layer)?.focus();
      }
      if (layer) {
        if (opener && usable(opener)) return opener.focus();
        const spot = opener && spots.get(opener);
        return focusOr(spot ? controlNear(afterSpot(spot)) : undefined);
      }
      const spot = spots.get(current);
      if (spot) return focusOr(replacementAt(spot) ?? controlNear(afterSpot(spot)));
      if (!current.isConnected) return void focusMainHeading();
      // A control that went busy: what its work brings after it (a result, the next step) once it
      // shows, else the control itself once it is free again.
      if (busy?.control !== current) busy = { control: current, before: controlsNow() };
      addedAfter(busy)?.focus();
    };
    // After the layers' own hand-back, which they do a moment after they close.
    const later = () => {
      if (pending) return;
      pending = window.setTimeout(() => (pending = window.setTimeout(settle, 0)), 0);
    };

    const focused = (event: FocusEvent) => {
      const target = event.target;
      if (!(target instanceof HTMLElement)) return;
      current = target;
      layer = target.closest(LAYER);
      if (!layer) opener = target;
    };
    const watcher = new MutationObserver((records) => {
      for (const record of records) {
        if (record.type === "attributes") {
          if (record.target !== current) continue;
          // The controls there were as it went busy, before the settling: its work may bring the next step first.
          if (current.matches(":disabled") && busy?.control !== current) busy = { control: current, before: controlsNow() };
          later();
          continue;
        }
        for (const removed of record.removedNodes) {
          for (const held of [current, opener]) {
            if (held && removed.contains(held) && record.target.isConnected && !held.isConnected) {
              spots.set(held, { parent: record.target, previous: record.previousSibling });
            }
          }
        }
      }
      // Also while a busy control waits for a next step to show after it.
      if (current && (!current.isConnected || current.matches(":disabled"))) later();
    });
    watcher.observe(document.body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ["disabled", "hidden", "inert"],
    });
    document.addEventListener("focusin", focused);
    document.addEventListener("focusout", later);
    return () => {
      watcher.disconnect();
      document.removeEventListener("focusin", focused);
      document.removeEventListener("focusout", later);
      window.clearTimeout(pending);
    };
  }, []);
  return null;
}
