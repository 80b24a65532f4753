// Lines of text laid over the clip from the Text panel: a plain line, the
// ready-made ones, and the two looks the panel switches.
import { DEFAULT_TEXT_LOOK, newTextOverlay } from "../../model/text-overlay";
import type { EditCommand } from "../../model/change";
import type { Area } from "../../model/document";
import type { Overlay } from "../../model/document-layers";
import type { TextLook } from "../../model/document-captions";
import { newLineRange, rangeKeepingLength } from "../../model/placing";

export const NEW_LINE_TEXT = "Say something";
const ADDING_TEXT = "adding text";

/** Half-see-through black behind a line that asks for a box. */
export const BOX_COLOUR = "#000000a6";

export interface TextPreset {
  name: string;
  text: string;
  size: number;
  lengthMs: number;
  look: Partial<TextLook>;
  color?: string;
  area?: Area;
}

export const TEXT_PRESETS: readonly TextPreset[] = [
  {
    name: "Lower third",
    text: "Name Surname · What they do",
    size: 0.034,
    lengthMs: 4000,
    look: { align: "left", background: BOX_COLOUR },
    area: { x: 0.06, y: 0.66, width: 0.88, height: 0.08 },
  },
  { name: "Title card", text: "The title", size: 0.07, lengthMs: 3000, look: { bold: true, uppercase: true, shadow: true } },
  {
    name: "Call to action",
    text: "Follow for part two",
    size: 0.042,
    lengthMs: 3000,
    // Dark words on the yellow box read without an outline.
    look: { background: "#ffd60a", outline: "none" },
    color: "#111111",
    area: { x: 0.1, y: 0.6, width: 0.8, height: 0.1 },
  },
  { name: "Quote", text: "“A line worth repeating”", size: 0.05, lengthMs: 4000, look: { shadow: true } },
];

/** The overlays with one more line of text after them, and that line. */
function withLine(overlays: readonly Overlay[], line: (id: string) => Overlay): { edit: EditCommand; overlay: Overlay } {
  const overlay = line(`overlay-${overlays.length}`);
  return { edit: { kind: "overlays", overlays: [...overlays, overlay], describing: ADDING_TEXT }, overlay };
}

/** "Add a line": a plain line from the playhead, kept inside the clip. */
export const addLine = (overlays: readonly Overlay[], playheadMs: number, clipLengthMs: number) =>
  withLine(overlays, (id) => newTextOverlay(id, NEW_LINE_TEXT, newLineRange(playheadMs, clipLengthMs)));

/** A ready-made line at the playhead, moved earlier so that it keeps its length inside the clip. */
export const addPresetLine = (overlays: readonly Overlay[], preset: TextPreset, playheadMs: number, clipLengthMs: number) =>
  withLine(overlays, (id) => {
    const line = newTextOverlay(id, preset.text, rangeKeepingLength(playheadMs, preset.lengthMs, clipLengthMs));
    return {
      ...line,
      size: preset.size,
      color: preset.color ?? line.color,
      area: preset.area ?? line.area,
      look: { ...DEFAULT_TEXT_LOOK, ...preset.look },
    };
  });

export type LookSwitch = "box" | "shadow";

export const hasLook = (look: TextLook | null, which: LookSwitch) =>
  which === "box" ? (look ?? DEFAULT_TEXT_LOOK).background !== null : (look ?? DEFAULT_TEXT_LOOK).shadow;

/** The overlays with one line's box or shadow switched on or off. */
export function switchLook(overlays: readonly Overlay[], id: string, which: LookSwitch, on: boolean): EditCommand {
  const switched = (look: TextLook): TextLook =>
    which === "box" ? { ...look, background: on ? (look.background ?? BOX_COLOUR) : null } : { ...look, shadow: on };
  return {
    kind: "overlays",
    overlays: overlays.map((overlay) =>
      overlay.id === id ? { ...overlay, look: switched(overlay.look ?? DEFAULT_TEXT_LOOK) } : overlay,
    ),
    describing: "restyling text",
  };
}
