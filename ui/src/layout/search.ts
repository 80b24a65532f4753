import { useEffect, useState } from "react";
import { listTemplates, searchLibrary } from "@/lib/bridge/commands";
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
      caption: project.clips_count === 0 ? "No clips yet" : `${project.clips_count} clips`,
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
  running: boolean;
  results: SearchResult[];
  /** Raised with every answer, so the highlight can start again at the top. */
  answered: number;
}

export function useSearch(text: string): SearchState {
  const query = text.trim();
  const short = query.length < MIN_SEARCH;
  const [state, setState] = useState({ running: false, results: [] as SearchResult[], answered: 0 });

  useEffect(() => {
    if (short) {
      setState((was) => ({ ...was, running: false, results: [] }));
      return;
    }
    // Dropped when a newer text arrives or the dialog goes.
    let wanted = true;
    const timer = window.setTimeout(() => {
      setState((was) => ({ ...was, running: true }));
      findEverywhere(query).then((results) => {
        if (wanted) setState((was) => ({ running: false, results, answered: was.answered + 1 }));
      });
    }, SEARCH_WAIT_MS);
    return () => {
      wanted = false;
      window.clearTimeout(timer);
    };
  }, [query, short]);

  return { short, ...state };
}
