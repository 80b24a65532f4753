import type { CaptionLook } from "./document-captions";

/** The look's members beside their wire keys, in the order the wire form holds them. */
export const LOOK_WIRE_KEYS = [
  ["textColor", "text_color"],
  ["highlightColor", "highlight_color"],
  ["outlineColor", "outline_color"],
  ["uppercase", "uppercase"],
  ["scale", "scale"],
  ["animation", "animation"],
  ["wordsPerCaption", "words_per_caption"],
  ["typeface", "typeface"],
  ["tracking", "tracking"],
  ["outlineWidth", "outline_width"],
  ["fontWeight", "font_weight"],
  ["highlightBox", "highlight_box"],
  ["upcomingColor", "upcoming_color"],
  ["shadowColor", "shadow_color"],
  ["shadowOffset", "shadow_offset"],
  ["backgroundColor", "background_color"],
  ["highlightScale", "highlight_scale"],
] as const satisfies readonly (readonly [keyof CaptionLook, string])[];

export type LookWire = Record<string, unknown>;

/** Only the members that override the template, in wire order. */
export function lookToWire(look: CaptionLook): LookWire {
  const wire: LookWire = {};
  for (const [member, key] of LOOK_WIRE_KEYS) if (look[member] !== null) wire[key] = look[member];
  return wire;
}

/** Every member, null where the wire form leaves the template in force. */
export function lookFromWire(wire: LookWire): CaptionLook {
  const look = {} as Record<keyof CaptionLook, unknown>;
  for (const [member, key] of LOOK_WIRE_KEYS) look[member] = wire[key] ?? null;
  return look as unknown as CaptionLook;
}

export function isEmptyLook(look: CaptionLook): boolean {
  return LOOK_WIRE_KEYS.every(([member]) => look[member] === null);
}

/** A colour as the "#rrggbb" text the document keeps, each part held to a byte. */
export function writeColour([red, green, blue]: readonly number[]): string {
  const byte = (part: number) => Math.min(255, Math.max(0, Math.round(part)));
  return "#" + [red, green, blue].map((part) => byte(part).toString(16).padStart(2, "0")).join("");
}
