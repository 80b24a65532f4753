// Keys on a panel's resize handle.
import { type Panel, PANEL_SIZES } from "../session/preferences";

export const PANEL_LABELS: Record<Panel, string> = {
  transcript: "Transcript width",
  inspector: "Tools width",
  tracks: "Timeline height",
};

const STEP = 16;
const BIG_STEP = 64;

export const heldSize = (panel: Panel, size: number) =>
  Math.min(PANEL_SIZES[panel].most, Math.max(PANEL_SIZES[panel].least, Math.round(size)));

/** The size after a key, or null when the key does not resize. Arrows grow toward where the panel extends. */
export function sizeAfterKey(panel: Panel, size: number, key: string, shift: boolean): number | null {
  const step = shift ? BIG_STEP : STEP;
  const { initial, least, most } = PANEL_SIZES[panel];
  // The tools sit on the right and the timeline at the bottom, so they grow leftwards and upwards.
  const growing = panel === "transcript" ? "ArrowRight" : panel === "inspector" ? "ArrowLeft" : "ArrowUp";
  const shrinking = { ArrowRight: "ArrowLeft", ArrowLeft: "ArrowRight", ArrowUp: "ArrowDown" }[growing];
  switch (key) {
    case growing:
      return heldSize(panel, size + step);
    case shrinking:
      return heldSize(panel, size - step);
    case "Home":
      return least;
    case "End":
      return most;
    case "Enter":
      return initial;
    default:
      return null;
  }
}
