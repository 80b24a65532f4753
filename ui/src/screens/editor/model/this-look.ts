// A clip's caption look kept as a brand kit, or given to the project's other clips.
import type { CaptionLook as KitLook } from "@/lib/brand-kits";
import type { CaptionsSection } from "./document-captions";
import { lookToWire } from "./look-wire";

/** The look as a new kit under `name`: its style, colours, capitals and size; an outline of "none" is no outline. */
export function lookAsKit(name: string, { style, look }: Pick<CaptionsSection, "style" | "look">): KitLook {
  return {
    kitId: null,
    name,
    captionStyle: style,
    text: look.textColor,
    highlight: look.highlightColor,
    outline: look.outlineColor === "none" ? null : look.outlineColor,
    uppercase: look.uppercase,
    scale: look.scale,
  };
}

/** The change that gives another clip this one's caption style and whole look. */
export function lookForEveryClip({ style, look }: Pick<CaptionsSection, "style" | "look">) {
  return { ...(style !== null ? { caption_style: style } : {}), caption_look: lookToWire(look) };
}

const clips = (count: number) => (count === 1 ? "clip" : "clips");

export const everyClipTexts = (count: number, reaches: string | null) => ({
  title: `Use this look on ${count} other ${clips(count)}?`,
  text:
    `Their captions${reaches ? ` (${reaches})` : ""} take this clip’s template, typeface, colours, capitals, size, spacing, ` +
    "animation and words at a time, replacing any look of their own. Undo in this editor can’t take it back: each clip " +
    "would have to be changed again by hand. Nothing is rendered or charged until you render them.",
  confirm: `Use on ${count} ${clips(count)}`,
  given:
    count === 1
      ? "Given to 1 other clip. Render it to see the look."
      : `Given to ${count} other clips. Render them to see the look.`,
});
