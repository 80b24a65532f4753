// What the new project screen opens with: a template's options, or the draft
// the user left, fitted to what the form offers now.
import type { JsonObject } from "@/lib/bridge/types";
import {
  fitOptionsToChoices,
  initialRunOptions,
  type RunCapabilities,
  type RunOptions,
  STANDARD_CHOICES,
  withinEdition,
} from "@/lib/run-options";
import { draftText, readDraft, type StoredDraft } from "./project-draft";

export const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export interface Opening {
  first: RunOptions;
  stored: StoredDraft | null;
  options: RunOptions;
  paths: string[];
  name: string;
}

export function openScreen(
  template: JsonObject | undefined,
  owner: string,
  restore: boolean,
  capabilities: RunCapabilities,
): Opening {
  const first = initialRunOptions(template, capabilities);
  const stored = template || !restore ? null : readDraft(owner);
  const draft = stored?.draft ?? {};
  const options = isObject(draft.options)
    ? withinEdition(fitOptionsToChoices({ ...first, ...draft.options } as RunOptions, STANDARD_CHOICES, first), capabilities)
    : first;
  const paths = Array.isArray(draft.source_paths)
    ? draft.source_paths.filter((path): path is string => typeof path === "string")
    : [];
  return { first, stored, options, paths, name: typeof draft.name === "string" ? draft.name : "" };
}

/** The draft of a project made from local files. */
export const fileDraft = (paths: string[], name: string, options: RunOptions) =>
  draftText({ from: "file", url: "", borrowed: null, source_paths: paths, name, options });

/** When a draft was saved: the time today, else the day and the time. */
export function savedAtText(savedAt: number, now = Date.now()): string {
  const saved = new Date(savedAt);
  const time = saved.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  if (saved.toDateString() === new Date(now).toDateString()) return time;
  return `${saved.toLocaleDateString(undefined, { month: "short", day: "numeric" })}, ${time}`;
}
