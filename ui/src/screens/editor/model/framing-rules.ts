// The framing panel's texts and slider rules: layouts, shapes, fallbacks and framing by hand.
import { clampPunch, clampZoom, maxPunchForZoom } from "./change";
import type { LayoutFallback, ManualFraming } from "./document-frame";

export interface LayoutEntry {
  label: string;
  short: string;
  hint: string;
}

export const LAYOUT_CATALOGUE: Readonly<Record<string, LayoutEntry>> = {
  active_speaker: { label: "Follow the speaker", short: "Speaker", hint: "The frame moves to whoever is talking" },
  action_crop: { label: "Crop into the action", short: "Action", hint: "For gameplay and screen recordings" },
  action_over_frame: {
    label: "Action, whole frame below",
    short: "Action + frame",
    hint: "The busy part above, all of it beneath, or a video below",
  },
  split_screen: { label: "A pane each", short: "Panes", hint: "Two speakers, side by side, or a video below" },
  grid: { label: "A grid", short: "Grid", hint: "Three or more on screen at once" },
  screenshare: { label: "Screen share", short: "Screen", hint: "The screen above, the speaker below" },
  gameplay: { label: "Gameplay", short: "Gameplay", hint: "The speaker in a band above, the game below" },
  blurred_background: { label: "Whole frame, blurred edges", short: "Blur", hint: "Nothing cropped away" },
  letterbox: { label: "Whole frame, bars", short: "Bars", hint: "The whole frame, nothing cropped" },
};

const LAYOUT_NEEDS: Readonly<Record<string, string>> = {
  split_screen: "2 people on screen",
  grid: "3–4 people on screen",
  screenshare: "a face on camera",
  gameplay: "a face on camera",
};

export const SHAPE_NAMES: Readonly<Record<string, string>> = {
  "9:16": "Vertical",
  "4:5": "Portrait",
  "1:1": "Square",
  "16:9": "Landscape",
};

/** The layouts that can show a video below their panes. */
export const LAYOUTS_WITH_VIDEO_BELOW = ["split_screen", "action_over_frame"];

const catalogued = (id: string): LayoutEntry | undefined =>
  Object.hasOwn(LAYOUT_CATALOGUE, id) ? LAYOUT_CATALOGUE[id] : undefined;

/** A layout's button label; an unknown id reads with its underscores as spaces. */
export const layoutLabel = (id: string) => catalogued(id)?.label ?? id.replaceAll("_", " ");
export const layoutShort = (id: string) => catalogued(id)?.short ?? id.replaceAll("_", " ");

export const shapeText = (aspectRatio: string) =>
  Object.hasOwn(SHAPE_NAMES, aspectRatio) ? `${aspectRatio} · ${SHAPE_NAMES[aspectRatio]}` : aspectRatio;

/** Why the clip uses another layout than the one asked for. */
export function fallbackSentence(fallback: LayoutFallback, usedLayout: string): string {
  const asked = layoutShort(fallback.asked);
  const used = layoutShort(usedLayout);
  const need = fallback.reason === "frame_too_square" ? "a taller frame" : LAYOUT_NEEDS[fallback.asked];
  return need
    ? `${asked} needs ${need}, so this clip uses ${used}.`
    : `${asked} could not be drawn here, so this clip uses ${used}.`;
}

/** What the engine did with a chosen layout it framed differently. */
export function redecidedSentence(chosen: string, used: string): string {
  const chosenLabel = catalogued(chosen)?.label ?? "That layout";
  const usedLabel = catalogued(used)?.label ?? "another layout";
  if (chosen === "split_screen") {
    return used === "active_speaker"
      ? "A pane each found no second person to give a pane, so the clip follows the speaker."
      : `A pane each could not give everyone a pane here, so the clip is framed as ${usedLabel}.`;
  }
  if ((chosen === "gameplay" || chosen === "screenshare") && used === "action_crop") {
    return `${chosenLabel} found nobody on screen long enough to give a row of their own, so the clip crops into the action.`;
  }
  return `${chosenLabel} could not be planned here, so the clip is framed as ${usedLabel}.`;
}

/** The strip shown after choosing a layout, while it may still be put back. */
export function pendingChoiceText(state: { chosen: string; deriving: boolean; layout: string; byHand: boolean }): string {
  if (state.deriving) return "Working out the new framing…";
  if (state.chosen !== "split_screen" && !state.byHand && state.layout !== state.chosen) {
    return `${redecidedSentence(state.chosen, state.layout)} Watch it, then decide.`;
  }
  return "Framed again. Watch it, then decide.";
}

export function layoutHint(state: { following: boolean; byHand: boolean }): string {
  if (state.following) return "Choosing a layout stops following the subject and hands the framing back to the engine.";
  if (!state.byHand) return "Decided again from the face track the run already measured.";
  return "Choosing a layout hands the framing back to the engine.";
}

/** The status beside "By hand". */
export function handFramingStatus(following: boolean, manual: ManualFraming | null): string {
  if (following) return "Following a subject";
  if (!manual) return "The engine is framing this clip";
  const count = manual.keyframes.length;
  if (count === 0) return "Closer, following the engine";
  return count === 1 ? "1 position" : `${count} positions`;
}

/** The coverage line, or null when nobody was found on screen. */
export const coverageLine = (coverage: number) =>
  coverage > 0 ? `Somebody is on screen for ${Math.round(coverage * 100)}% of this clip.` : null;

export const timesText = (value: number) => `${value.toFixed(2)}×`;

/** A position's punch slider at a zoom: its range, its value, and why it cannot move when the zoom leaves no room. */
export function punchSlider(punch: number, zoom: number): { max: number; value: number; stuck: string | null } {
  const most = maxPunchForZoom(zoom);
  return {
    max: Math.max(1, most),
    value: clampPunch(punch, zoom),
    stuck:
      most <= 1
        ? `At a zoom of ${timesText(clampZoom(zoom))}, the picture is already as close as framing goes: four times the widest window.`
        : null,
  };
}
