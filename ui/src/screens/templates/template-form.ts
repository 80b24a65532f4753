// What the templates screen reads from a template and sends back: the
// gallery's tabs and empty texts, and the form's nineteen fields.
import type { JsonObject } from "@/lib/bridge/types";

export interface Labelled {
  value: string;
  label: string;
}

export const TEMPLATE_CATEGORIES: readonly Labelled[] = [
  { value: "social", label: "Social Media" },
  { value: "podcast", label: "Podcasts" },
  { value: "gaming", label: "Gaming" },
  { value: "education", label: "Education" },
  { value: "business", label: "Business" },
  { value: "marketing", label: "Marketing" },
];

export const ALL_CATEGORIES = "all";
export const CATEGORY_TABS: readonly Labelled[] = [{ value: ALL_CATEGORIES, label: "All" }, ...TEMPLATE_CATEGORIES];

export const PLATFORMS = ["TikTok", "Instagram", "YouTube", "LinkedIn", "X", "Facebook"] as const;

/** The run options a template may decide; null leaves one to the project form. */
export const DECIDED_OPTIONS = [
  "preset",
  "caption_style",
  "captions",
  "pace",
  "clip_length",
  "clip_count",
  "aspect_ratios",
  "layout",
  "pin_first_speaker",
  "allowed_layouts",
  "subject_tracking",
  "transcribe",
  "language",
  "translate",
] as const;
export type DecidedOption = (typeof DECIDED_OPTIONS)[number];

export interface Decided {
  preset: string | null;
  caption_style: string | null;
  captions: boolean | null;
  pace: string | null;
  clip_length: string | null;
  clip_count: number | null;
  aspect_ratios: string[] | null;
  layout: string | null;
  pin_first_speaker: boolean | null;
  allowed_layouts: string[] | null;
  subject_tracking: boolean | null;
  transcribe: boolean | null;
  language: string | null;
  translate: string[] | null;
}

export interface TemplateForm extends Decided {
  name: string;
  description: string | null;
  category: string;
  platforms: string[];
  brand_kit_id: number | null;
}

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const flag = (value: unknown): boolean | null => (typeof value === "boolean" ? value : null);
const whole = (value: unknown): number | null => (typeof value === "number" && Number.isInteger(value) ? value : null);
const texts = (value: unknown): string[] | null =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : null;

const isObject = (value: unknown): value is JsonObject => typeof value === "object" && value !== null && !Array.isArray(value);

/** The form of a template, or of nothing for a new one; the decided options come from its `options`. */
export function formFromTemplate(template?: JsonObject | null): TemplateForm {
  const options = isObject(template?.options) ? template.options : {};
  return {
    name: text(template?.name) ?? "",
    description: text(template?.description),
    category: text(template?.category) ?? "social",
    platforms: texts(template?.platforms) ?? [],
    preset: text(options.preset),
    caption_style: text(options.caption_style),
    captions: flag(options.captions),
    pace: text(options.pace),
    clip_length: text(options.clip_length),
    clip_count: whole(options.clip_count),
    aspect_ratios: texts(options.aspect_ratios),
    layout: text(options.layout),
    pin_first_speaker: flag(options.pin_first_speaker),
    allowed_layouts: texts(options.allowed_layouts),
    subject_tracking: flag(options.subject_tracking),
    transcribe: flag(options.transcribe),
    language: text(options.language),
    translate: texts(options.translate),
    brand_kit_id: whole(template?.brand_kit_id),
  };
}

/** The nineteen members `save_template` is sent; an emptied description goes as null. */
export function templateFields(form: TemplateForm): JsonObject {
  const fields: JsonObject = {
    name: form.name,
    description: form.description === "" ? null : form.description,
    category: form.category,
    platforms: form.platforms,
  };
  for (const option of DECIDED_OPTIONS) fields[option] = form[option];
  fields.brand_kit_id = form.brand_kit_id;
  return fields;
}

/** Toggles one value of a multiple choice; untoggling the last leaves the choice to the form. */
export function toggleChoice(chosen: string[] | null, value: string): string[] | null {
  const was = chosen ?? [];
  const next = was.includes(value) ? was.filter((item) => item !== value) : [...was, value];
  return next.length === 0 ? null : next;
}

/** Platforms toggle the same way, but none chosen stays an empty list. */
export const togglePlatform = (chosen: string[], value: string): string[] => toggleChoice(chosen, value) ?? [];

/** The template a duplicate starts from: its name marked as a copy. */
export function duplicateOf(template: JsonObject): JsonObject {
  return { ...template, name: `${text(template.name) ?? ""} (copy)` };
}

export const isBuiltIn = (template: JsonObject) => template.built_in === true;

/** A tab's number from the page's counts; 0 when the category has none. */
export function tabCount(counts: unknown, tab: string): number {
  if (!isObject(counts)) return 0;
  const count = counts[tab];
  return typeof count === "number" ? count : 0;
}

export interface EmptyGallery {
  title: string;
  text: string;
  /** Whether "Clear filters" is offered. */
  clearable: boolean;
}

export function emptyGallery(query: string, category: string): EmptyGallery {
  const trimmed = query.trim();
  const filtered = trimmed !== "" || category !== ALL_CATEGORIES;
  return {
    title: filtered ? "Nothing matches" : "No templates yet",
    text: trimmed === "" ? "No templates in this category yet." : `No template matches “${trimmed}”.`,
    clearable: filtered,
  };
}

export const savedText = (name: string) => `“${name}” saved.`;
export const deleteTitle = (name: string) => `Delete “${name}”?`;
export const DELETE_TEXT = "The projects made from it keep the options they ran under. Only the template goes.";
