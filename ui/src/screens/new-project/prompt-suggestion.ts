// What a suggestion of what to look for is asked from: the recording the
// project will be made from, as far as the screen knows it.
import type { PromptAsk } from "@/lib/bridge/commands";
import type { LinkInfo } from "@/lib/bridge/types";
import type { SourceTab } from "./FileSource";
import type { LibraryVideo } from "./library-source";
import { isObject } from "./opening";
import { fileTitle } from "./source-files";

export const NOTHING_TO_SUGGEST_FROM = "Choose a recording first — there is nothing to suggest from yet.";

/** The sources the screen holds; only the shown tab's counts. */
export interface SuggestionSource {
  tab: SourceTab;
  listing: LinkInfo | null;
  paths: string[];
  borrowed: LibraryVideo | null;
}

/** The link's title, or the name of the one file or library video chosen; empty when there is none. */
export function suggestionTitle({ tab, listing, paths, borrowed }: SuggestionSource): string {
  if (tab === "link") return listing?.title.trim() ?? "";
  if (tab === "library") return borrowed ? fileTitle(borrowed.name).trim() : "";
  return paths.length === 1 ? fileTitle(paths[0]).trim() : "";
}

/** The question to ask, or null when there is no title to ask from. `durationMs`: the length the form knows. */
export function promptAsk(source: SuggestionSource, preset: string, durationMs: number | null): PromptAsk | null {
  const title = suggestionTitle(source);
  if (title === "") return null;
  const listing = source.tab === "link" ? source.listing : null;
  return {
    title,
    category: listing?.categories[0] ?? null,
    tags: listing?.tags ?? [],
    preset,
    duration_ms: durationMs ?? listing?.duration_ms ?? null,
  };
}

/** The suggested text of an answer; null when it has none. */
export const answeredPrompt = (answer: unknown): string | null =>
  isObject(answer) && typeof answer.prompt === "string" ? answer.prompt : null;
