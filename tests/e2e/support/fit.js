// What a screen must hold to at any window size: text that does not run into other text,
// controls inside the window, and nothing an accessibility checker calls serious.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";

const axeSource = readFile(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/** The window sizes people use. */
export const WINDOW_SIZES = [
  { width: 1280, height: 720 },
  { width: 1440, height: 900 },
  { width: 1920, height: 1080 },
];

/**
 * Runs in the page: the visible text boxes that overlap another, and the visible controls
 * that lie partly outside the window (across it always; down it only where the page itself
 * does not scroll). A box counts as far as the boxes that clip it let it be seen.
 */
function layoutFaults() {
  const SLACK = 2;
  const view = {
    left: 0,
    top: 0,
    right: window.innerWidth,
    bottom: window.innerHeight,
  };
  const meet = (a, b) => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  const empty = (box) => box.right - box.left <= SLACK || box.bottom - box.top <= SLACK;
  // A text is clipped by its own element too (a clamped paragraph); a control by those around it.
  const clipped = (element, box, by = element.parentElement) => {
    let seen = box;
    for (let up = by; up && up !== document.documentElement; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX !== "visible" || style.overflowY !== "visible") seen = meet(seen, up.getBoundingClientRect());
    }
    return seen;
  };
  const shown = (element) =>
    element.checkVisibility({
      opacityProperty: true,
      visibilityProperty: true,
    }) && !element.closest("[aria-hidden=true], .sr-only");
  const describe = (element) => {
    const label = element.getAttribute("aria-label") || element.textContent.trim().slice(0, 40);
    return `${element.tagName.toLowerCase()} "${label}"`;
  };

  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !element || !shown(element)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const line of range.getClientRects()) {
      const box = clipped(element, meet(line, view), element);
      if (!empty(box)) texts.push({ element, box });
    }
  }
  const overlaps = [];
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const [a, b] = [texts[i], texts[j]];
      if (a.element === b.element || a.element.contains(b.element) || b.element.contains(a.element)) continue;
      const common = meet(a.box, b.box);
      if (empty(common)) continue;
      // Text under something that covers it is not seen at all there.
      const top = document.elementFromPoint((common.left + common.right) / 2, (common.top + common.bottom) / 2);
      if (!top || (!a.element.contains(top) && !b.element.contains(top) && !top.contains(a.element) && !top.contains(b.element)))
        continue;
      overlaps.push(`${describe(a.element)} runs into ${describe(b.element)}`);
    }
  }

  const scrolls = document.scrollingElement.scrollHeight > window.innerHeight;
  const outside = [];
  const controls = document.querySelectorAll(
    "button, a[href], input, select, textarea, [role=button], [role=slider], [role=tab], [role=switch], [tabindex='0']",
  );
  for (const control of controls) {
    if (!shown(control)) continue;
    const box = clipped(control, control.getBoundingClientRect());
    if (empty(box)) continue;
    const across = box.left < -SLACK || box.right > view.right + SLACK;
    const down = !scrolls && (box.top < -SLACK || box.bottom > view.bottom + SLACK);
    if (across || down) outside.push(`${describe(control)} at ${Math.round(box.left)},${Math.round(box.top)}`);
  }
  return { overlaps: [...new Set(overlaps)], outside };
}

/** The layout faults of what the page shows now. */
export const faultsOf = (page) => page.evaluate(layoutFaults);

/**
 * Runs in the page, on the open editor: rail labels that do not fit their button or the rail,
 * a rail that scrolls sideways, canvas bar buttons cut by the bar, the player's time broken
 * over lines, timeline rows that are not all in view without scrolling the tracks, and a page
 * that scrolls past the editor.
 */
function editorLayoutFaults() {
  const SLACK = 1;
  const faults = [];
  // A panel's content that its scrolling does not hold, such as a label placed for screen readers alone.
  const page = document.scrollingElement;
  if (page.scrollHeight > window.innerHeight + SLACK) faults.push(`the page scrolls to ${page.scrollHeight} px, past the editor`);
  const inside = (box, room) =>
    box.left >= room.left - SLACK && box.right <= room.right + SLACK && box.top >= room.top - SLACK && box.bottom <= room.bottom + SLACK;
  const textRange = (element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    return range;
  };
  const textBox = (element) => textRange(element).getBoundingClientRect();
  const textRects = (element) => textRange(element).getClientRects();

  const rail = document.querySelector("nav[aria-label=Tools]");
  if (rail.scrollWidth > rail.clientWidth) faults.push("the tool rail scrolls sideways");
  const railBox = rail.getBoundingClientRect();
  for (const button of rail.querySelectorAll("button")) {
    const text = textBox(button);
    if (!inside(text, button.getBoundingClientRect()) || !inside(text, railBox)) {
      faults.push(`the rail's "${button.textContent}" is cut`);
    }
  }

  const bar = document.querySelector("[data-slot=canvas-bar]");
  const barBox = bar.getBoundingClientRect();
  for (const button of bar.querySelectorAll("button")) {
    if (!inside(button.getBoundingClientRect(), barBox)) {
      faults.push(`the canvas bar cuts "${button.getAttribute("aria-label") || button.textContent}"`);
    }
  }

  const time = document.querySelector("[data-slot=transport-time]");
  const timeLines = new Set([...textRects(time)].map((line) => Math.round(line.top))).size;
  if (timeLines !== 1) faults.push(`the player's time "${time.textContent}" takes ${timeLines} lines`);

  const tracks = document.querySelector("[data-tracks]");
  const tracksBox = tracks.getBoundingClientRect();
  const shown = {
    left: tracksBox.left,
    top: tracksBox.top,
    right: tracksBox.left + tracks.clientWidth,
    bottom: Math.min(tracksBox.top + tracks.clientHeight, window.innerHeight),
  };
  const headers = [...tracks.querySelectorAll(".sticky.left-0")];
  const named = (name) => headers.find((header) => header.textContent.trim() === name);
  const ROWS = {
    Selection: named("Selection"),
    Markers: named("Markers"),
    Video: tracks.querySelector("[data-target-track=video]"),
    Captions: tracks.querySelector("[data-target-track=captions]"),
    Audio: tracks.querySelector("[data-target-track=audio]"),
  };
  for (const [name, header] of Object.entries(ROWS)) {
    if (!header) faults.push(`the ${name} row is missing`);
    else if (tracks.scrollTop > 0 || !inside(header.getBoundingClientRect(), shown)) {
      faults.push(`the ${name} row is not in view without scrolling`);
    }
  }
  return faults;
}

/** The editor's own layout faults, one line each. */
export const editorFaultsOf = (page) => page.evaluate(editorLayoutFaults);

/** The serious and critical accessibility violations of what the page shows now, one line each. */
export async function seriousViolations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(await axeSource);
  const violations = await page.evaluate(
    async () => (await window.axe.run(document, { resultTypes: ["violations"] })).violations,
  );
  return violations
    .filter(({ impact }) => impact === "serious" || impact === "critical")
    .map(
      ({ id, help, nodes }) =>
        `${id}: ${help} (${nodes
          .slice(0, 3)
          .map(({ html }) => html.slice(0, 120))
          .join("; ")})`,
    );
}

/** The outline and shadow an element draws now. */
export const ringOf = (locator) =>
  locator.evaluate((element) => {
    const style = getComputedStyle(element);
    return `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor} | ${style.boxShadow}`;
  });
