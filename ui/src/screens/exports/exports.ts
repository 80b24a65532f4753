// The export formats and what the exports screen reads from the program's answers.
import { listProjectsPage } from "@/lib/bridge/commands";
import type { Exported, ExportSettings, ProjectRow } from "@/lib/bridge/types";
import { AS_THE_CLIP_IS, type ExportPreset, exportPreset } from "@/lib/export-presets";
import { countWithNoun, formatBytes } from "@/lib/format";
import type { PageAnswer } from "@/lib/use-pager";

/** The preset of `id`; an id not in the list gives the first. */
export const presetOf = (id: string): ExportPreset => exportPreset(id) ?? AS_THE_CLIP_IS;

export const exportSettings = (preset: ExportPreset, captions: boolean, watermark: boolean): ExportSettings => ({
  ...preset.settings,
  captions,
  watermark,
});

/** The sentence that ends an export: how many clips, how large, and the folder they are in. */
export const readyLine = (result: Exported) =>
  `Exported ${countWithNoun(result.clips.length, "clip")} (${formatBytes(result.bytes)}) to ${result.directory}.`;

/** One exported file as the Ready list shows it: its name, its size, and whether it was there already. */
export function exportedEntry(clip: Exported["clips"][number]): { name: string; size: string } {
  return {
    name: clip.path.split(/[\\/]/).pop() ?? clip.path,
    size: `${formatBytes(clip.bytes)}${clip.encoded ? "" : " · already made"}`,
  };
}

export interface PickedProject {
  id: string;
  name: string;
  clips: number;
}

export const pickedLabel = (project: PickedProject) => `${project.name} · ${countWithNoun(project.clips, "clip")}`;

export const PROJECTS_PER_PAGE = 20;

/**
 * One page of the projects that have clips, as the shared pager asks for it:
 * the cursor is the page number, and there is a next page while this one ends short of the total.
 */
export async function loadProjectsWithClips(cursor: string | null, query: string): Promise<PageAnswer<PickedProject>> {
  const page = cursor === null ? 0 : Number(cursor);
  const answer = await listProjectsPage({
    tab: "all",
    query,
    sort: "latest",
    page,
    per_page: PROJECTS_PER_PAGE,
    with_clips: true,
  });
  return {
    assets: answer.projects.map((row: ProjectRow) => ({ id: row.id, name: row.name, clips: row.clips_count })),
    next_cursor: (page + 1) * PROJECTS_PER_PAGE < answer.total ? String(page + 1) : null,
  };
}

/** Entries of several pages, each project once, the first kept. */
export function uniqueProjects(items: readonly PickedProject[]): PickedProject[] {
  const seen = new Set<string>();
  return items.filter((item) => !seen.has(item.id) && Boolean(seen.add(item.id)));
}

/** The line the open picker shows instead of entries, or null when there are entries. */
export function pickerLine(items: readonly PickedProject[] | null, query: string): string | null {
  if (items === null) return "Loading…";
  if (items.length > 0) return null;
  return query === "" ? "No project has clips yet." : "No project matches.";
}
