import { listTemplates, searchLibrary } from "@/lib/bridge/commands";
import { countWithNoun } from "@/lib/format";
import { pause, useAnswer } from "@/lib/use-answer";
import type { Route } from "./routes";

export const MIN_SEARCH = 2;
export const SEARCH_WAIT_MS = 200;

export interface SearchResult {
  id: string;
  kind: "project" | "clip" | "template";
  title: string;
  caption?: string;
  route: Route;
}

async function libraryResults(query: string): Promise<SearchResult[]> {
  const { projects, clips } = await searchLibrary(query);
  return [
    ...projects.map((project): SearchResult => ({
      id: project.id,
      kind: "project",
      title: project.name,
      caption: project.clips_count === 0 ? "No clips yet" : countWithNoun(project.clips_count, "clip"),
      route: { name: "project", id: project.id },
    })),
    ...clips.map((clip): SearchResult => ({
      id: `${clip.project_id}-${clip.rank}`,
      kind: "clip",
      title: clip.title ?? `Clip ${clip.rank}`,
      caption: clip.project_name,
      route: { name: "editor", projectId: clip.project_id, rank: clip.rank },
    })),
  ];
}

async function templateResults(query: string): Promise<SearchResult[]> {
  const page = await listTemplates({ query: query.toLowerCase() });
  return page.assets.map((template) => ({
    id: template.id,
    kind: "template",
    title: template.name,
    caption: template.description ?? undefined,
    route: { name: "template", id: template.id },
  }));
}

/** Projects, clips and templates matching `query`; a failed part is left out. */
export async function findEverywhere(query: string): Promise<SearchResult[]> {
  const library = await libraryResults(query).catch(() => []);
  const templates = await templateResults(query).catch(() => []);
  return [...library, ...templates];
}

export interface SearchState {
  /** The trimmed text is too short to search for. */
  short: boolean;
  /** A search for the text as it is now has not answered yet. */
  running: boolean;
  results: SearchResult[];
  /** The answer the results come from; a new one starts the highlight again at the top. */
  answered: object | null;
}

interface Found {
  query: string;
  results: SearchResult[];
}

export function useSearch(text: string): SearchState {
  const query = text.trim();
  const short = query.length < MIN_SEARCH;
  // Nothing is asked until the typing has stopped for a moment, and only for the text as it is then.
  const { answer } = useAnswer<Found | null>(
    async (signal) => {
      if (short) return null;
      await pause(SEARCH_WAIT_MS, signal);
      return { query, results: await findEverywhere(query) };
    },
    [query, short],
  );
  if (short) return { short, running: false, results: [], answered: answer };
  return { short, running: answer?.query !== query, results: answer?.results ?? [], answered: answer };
}
