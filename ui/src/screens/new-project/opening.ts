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
import type { SourceTab } from "./FileSource";
import { type LibraryVideo, libraryVideo } from "./library-source";
import { draftText, readDraft, type StoredDraft } from "./project-draft";

export const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export interface Opening {
  first: RunOptions;
  stored: StoredDraft | null;
  options: RunOptions;
  tab: SourceTab;
  paths: string[];
  url: string;
  borrowed: LibraryVideo | null;
  name: string;
}

const TABS: SourceTab[] = ["file", "link", "library"];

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
  return {
    first,
    stored,
    options,
    tab: TABS.find((tab) => tab === draft.from) ?? "file",
    paths,
    url: typeof draft.url === "string" ? draft.url : "",
    borrowed: isObject(draft.borrowed) ? libraryVideo(draft.borrowed) : null,
    name: typeof draft.name === "string" ? draft.name : "",
  };
}

/** What the form holds, as the draft keeps it: each tab's choice, and which tab counts. */
export interface DraftSources {
  tab: SourceTab;
  paths: string[];
  url: string;
  borrowed: LibraryVideo | null;
}

export const NO_SOURCES: DraftSources = { tab: "file", paths: [], url: "", borrowed: null };

export const sourceDraft = ({ tab, paths, url, borrowed }: DraftSources, name: string, options: RunOptions) =>
  draftText({ from: tab, url, borrowed: borrowed ? { ...borrowed } : null, source_paths: paths, name, options });

/** When a draft was saved: the time today, else the day and the time. */
export function savedAtText(savedAt: number, now = Date.now()): string {
  const saved = new Date(savedAt);
  const time = saved.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
  if (saved.toDateString() === new Date(now).toDateString()) return time;
  return `${saved.toLocaleDateString(undefined, { month: "short", day: "numeric" })}, ${time}`;
}
