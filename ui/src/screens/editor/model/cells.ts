// Where a layout's panes sit on a drawing surface, in even px as the engine sizes and places its cells.
import type { Size, StageWindow } from "./stage-window";

const TOP_HALF: StageWindow = { x: 0, y: 0, width: 1, height: 0.5 };
const GAMEPLAY_ROWS = [0.3, 0.7];
const SCREENSHARE_ROWS = [0.5, 0.5];

/** A length in even px, at least 2, as the engine sizes its cells. */
const even = (px: number) => Math.max(2, Math.round(px / 2) * 2);
/** An edge in even px, as the engine places its cells. */
const evenEdge = (px: number) => Math.floor(Math.round(px) / 2) * 2;

/** A cell given in fractions of the surface, in even px. */
function cellOf(fraction: StageWindow, surface: Size): StageWindow {
  return {
    x: evenEdge(fraction.x * surface.width),
    y: evenEdge(fraction.y * surface.height),
    width: even(fraction.width * surface.width),
    height: even(fraction.height * surface.height),
  };
}

/** Rows of the surface's full width, top to bottom, splitting its height by `shares`; the last takes what is left. */
function rows(surface: Size, shares: readonly number[]): StageWindow[] {
  let y = 0;
  return shares.map((share, index) => {
    const height = index === shares.length - 1 ? surface.height - y : even(surface.height * share);
    const row = { x: 0, y, width: surface.width, height };
    y += height;
    return row;
  });
}

/** The cell a layout's one pane keeps above a video below. */
export const aboveVideoBelow = (surface: Size) => cellOf(TOP_HALF, surface);

/** The cells of a box layout with `count` panes: a grid of 4 is 2 × 2, the rest one column. */
export function layoutCells(layout: string, count: number, frameStrip: number, surface: Size): StageWindow[] {
  if (layout === "grid" && count === 4) {
    const width = even(surface.width / 2);
    const height = even(surface.height / 2);
    const [right, bottom] = [surface.width - width, surface.height - height];
    return [
      { x: 0, y: 0, width, height },
      { x: width, y: 0, width: right, height },
      { x: 0, y: height, width, height: bottom },
      { x: width, y: height, width: right, height: bottom },
    ];
  }
  if (layout === "gameplay") return rows(surface, GAMEPLAY_ROWS);
  if (layout === "screenshare") return rows(surface, SCREENSHARE_ROWS);
  if (layout === "action_over_frame" && frameStrip > 0) {
    const strip = even(frameStrip * surface.height);
    return [
      { x: 0, y: 0, width: surface.width, height: surface.height - strip },
      { x: 0, y: surface.height - strip, width: surface.width, height: strip },
    ];
  }
  const panes = Math.max(1, count);
  return rows(surface, Array<number>(panes).fill(1 / panes));
}
