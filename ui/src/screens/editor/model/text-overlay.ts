// A new text overlay and the look it starts with.
import type { EditCommand } from "./change";
import type { StartEnd } from "./document";
import type { Overlay } from "./document-layers";
import type { TextLook } from "./document-captions";
import { DEFAULT_MOTION } from "./motion";

export const DEFAULT_TEXT_LOOK: TextLook = {
  bold: false,
  uppercase: false,
  background: null,
  outline: null,
  shadow: false,
  typeface: "inter",
  align: "center",
  tracking: 0,
};

export const DEFAULT_TEXT_COLOUR = "#ffffff";

/** A new line of text across the middle of the frame, with every default. */
export const newTextOverlay = (id: string, text: string, range: StartEnd): Overlay => ({
  id,
  kind: "text",
  path: null,
  url: null,
  text,
  size: 0.06,
  color: DEFAULT_TEXT_COLOUR,
  fromMs: 0,
  keepAudio: false,
  range,
  placement: "rect",
  area: { x: 0.1, y: 0.35, width: 0.8, height: 0.14 },
  corner: null,
  scale: null,
  opacity: 1,
  look: DEFAULT_TEXT_LOOK,
  motion: DEFAULT_MOTION,
  crop: { x: 0.5, y: 0.5, zoom: 1 },
  framing: null,
});

/** The edit that gives one line of text the words typed for it; none when they are blank or what it says already. */
export function retypedText(overlays: readonly Overlay[], id: string, typed: string): EditCommand | null {
  const line = overlays.find((overlay) => overlay.id === id);
  if (!line || typed.trim() === "" || typed === line.text) return null;
  return {
    kind: "overlays",
    overlays: overlays.map((overlay) => (overlay === line ? { ...overlay, text: typed } : overlay)),
    describing: "changing a text",
  };
}
