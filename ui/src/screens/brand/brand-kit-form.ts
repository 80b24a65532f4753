// What the brand kits screen reads from a kit and sends back: the form's
// fields, the card's line, the delete texts and the preview's geometry.
import type { JsonObject } from "@/lib/bridge/types";
import { brandOutlineTooClose, type StyleColourMember, styleColourHex } from "@/lib/caption-styles";

export interface PickedFile {
  name: string;
  path: string;
}

export interface KitForm {
  name: string;
  is_default: boolean;
  caption_style: string | null;
  highlight: string | null;
  text: string | null;
  outline: string | null;
  uppercase: boolean;
  scale: number;
  logo: PickedFile | null;
  remove_logo: boolean;
  logo_corner: string;
  logo_scale: number;
  logo_opacity: number;
  music: PickedFile | null;
  remove_music: boolean;
  music_gain: number;
  ducking: boolean;
  hook_card: boolean;
  hook_seconds: number;
}

export type ColourField = "highlight" | "text" | "outline";
export const COLOUR_FIELDS: readonly { field: ColourField; label: string }[] = [
  { field: "highlight", label: "Highlight" },
  { field: "text", label: "Text" },
  { field: "outline", label: "Outline" },
];

export const CORNERS: Readonly<Record<string, string>> = {
  top_left: "Top left",
  top_right: "Top right",
  bottom_left: "Bottom left",
  bottom_right: "Bottom right",
};

export const WATERMARK_FILTER = { name: "Image", extensions: ["png", "jpg", "jpeg", "webp"] };
export const MUSIC_FILTER = { name: "Audio", extensions: ["mp3", "wav", "m4a", "aac"] };

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const number = (value: unknown, fallback: number): number => (typeof value === "number" ? value : fallback);
const flag = (value: unknown, fallback: boolean): boolean => (typeof value === "boolean" ? value : fallback);

/** The form of a kit, or of a new one; only the first kit made starts as the default. */
export function kitForm(kit: JsonObject | null, firstKit: boolean): KitForm {
  return {
    name: text(kit?.name) ?? "My brand",
    is_default: kit ? flag(kit.is_default, false) : firstKit,
    caption_style: text(kit?.caption_style),
    highlight: text(kit?.highlight),
    text: text(kit?.text),
    outline: text(kit?.outline),
    uppercase: flag(kit?.uppercase, false),
    scale: number(kit?.scale, 1),
    logo: null,
    remove_logo: false,
    logo_corner: text(kit?.logo_corner) ?? "top_right",
    logo_scale: number(kit?.logo_scale, 0.12),
    logo_opacity: number(kit?.logo_opacity, 1),
    music: null,
    remove_music: false,
    music_gain: number(kit?.music_gain, -18),
    ducking: flag(kit?.ducking, true),
    hook_card: flag(kit?.hook_card, false),
    hook_seconds: number(kit?.hook_seconds, 2),
  };
}

/** The fields `save_brand_kit` is sent; what is left to the style goes as empty text. */
export function kitFields(form: KitForm): JsonObject {
  return {
    name: form.name,
    is_default: form.is_default,
    highlight: form.highlight ?? "",
    text: form.text ?? "",
    outline: form.outline ?? "",
    uppercase: form.uppercase,
    scale: form.scale,
    caption_style: form.caption_style ?? "",
    remove_logo: form.remove_logo,
    logo_corner: form.logo_corner,
    logo_scale: form.logo_scale,
    logo_opacity: form.logo_opacity,
    remove_music: form.remove_music,
    music_gain: form.music_gain,
    ducking: form.ducking,
    hook_card: form.hook_card,
    hook_seconds: form.hook_seconds,
  };
}

export const cornerLabel = (corner: string) => CORNERS[corner] ?? corner;

/** "bold_social" is shown as "Bold social". */
export function styleShownName(name: string): string {
  const spaced = name.replaceAll("_", " ");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? "" : "s"}`;

/** The card's line: "Watermark top right · Music bed at -18 dB · Hook card · 2 projects". */
export function kitCardLine(kit: JsonObject): string {
  const parts: string[] = [];
  const corner = text(kit.logo_corner) ?? "top_right";
  parts.push(kit.logo_url == null ? "No watermark" : `Watermark ${(CORNERS[corner] ?? corner).toLowerCase()}`);
  parts.push(kit.has_music === true ? `Music bed at ${String(kit.music_gain)} dB` : "No music bed");
  if (kit.hook_card === true) parts.push("Hook card");
  const projects = number(kit.projects_count, 0);
  if (projects > 0) parts.push(plural(projects, "project"));
  return parts.join(" · ");
}

export function deleteKitText(projects: number): string {
  if (projects <= 0) return "Nothing has used it yet, so nothing changes.";
  return `${plural(projects, "project")} ran under it. They keep the look they were made with — only the kit goes.`;
}

const STYLE_MEMBERS: Readonly<Record<ColourField, StyleColourMember>> = {
  highlight: "highlightColor",
  text: "textColor",
  outline: "outlineColor",
};

/** The colour a picker shows while its field is left to the style. */
export function colourFallback(field: ColourField, previewStyle: string | null): string {
  return previewStyle ? styleColourHex(previewStyle, STYLE_MEMBERS[field]) : "#ffffff";
}

export const outlineTooClose = (form: Pick<KitForm, "text" | "outline">) =>
  brandOutlineTooClose({ text: form.text, outline: form.outline });

/** The style the preview draws: the one chosen there, else the kit's, else the first offered. */
export function previewStyle(
  chosen: string | null,
  form: Pick<KitForm, "caption_style">,
  styles: readonly string[],
): string | null {
  return chosen ?? form.caption_style ?? styles[0] ?? null;
}

export const hasWatermark = (form: KitForm, kit: JsonObject | null) =>
  !form.remove_logo && (form.logo !== null || typeof kit?.logo_url === "string");
export const hasMusicBed = (form: KitForm, kit: JsonObject | null) =>
  !form.remove_music && (form.music !== null || kit?.has_music === true);

export const PREVIEW_WIDTH = 190;
export const PREVIEW_HEIGHT = 3040 / 9;
const EDGE = PREVIEW_WIDTH * 0.04;

export interface WatermarkBox {
  width: number;
  top?: number;
  bottom?: number;
  left?: number;
  right?: number;
}

/** Where the preview draws the watermark, in the preview's units. */
export function watermarkBox(corner: string, scale: number): WatermarkBox {
  const box: WatermarkBox = { width: PREVIEW_WIDTH * scale };
  if (corner.startsWith("bottom")) box.bottom = 0.18 * PREVIEW_HEIGHT + EDGE;
  else box.top = 0.08 * PREVIEW_HEIGHT + EDGE;
  if (corner.endsWith("left")) box.left = 0.05 * PREVIEW_WIDTH + EDGE;
  else box.right = 0.12 * PREVIEW_WIDTH + EDGE;
  return box;
}

export const savedKitText = (name: string) => `“${name}” saved.`;
export const NAME_FIRST = "Give the kit a name first.";
