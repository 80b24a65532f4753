// Exporting the In to Out range of the open clip.
import { SAVE_FIRST } from "./rules";
import { AVAILABLE, disabled, HIDDEN, processing, type Command } from "./types";

export const EXPORT_SELECTION = "project.exportSelection";

export const SELECTION_COMMANDS: readonly Command[] = [
  {
    id: EXPORT_SELECTION,
    label: "Export Selected Clip",
    category: "General",
    menus: ["selection"],
    group: "range",
    when: ({ state }) => {
      if (!state.view.capabilities.rerenderable) return HIDDEN;
      if (state.preparing) return disabled("Available once the clip has been prepared.");
      if (state.busy) return processing("Something is already running.");
      if (state.save !== "saved") return disabled(SAVE_FIRST);
      if (state.exportRange.end <= state.exportRange.start) return disabled("Choose a range to export first.");
      return AVAILABLE;
    },
    run: (e) => e.store.exportSelection(),
  },
];

/** The header button's words: what it does, or how far the export has got. */
export function exportButtonLabel(exporting: boolean, progress: number | null): string {
  if (!exporting) return "Export Selected Clip";
  return progress === null ? "Exporting…" : `Exporting ${Math.round(progress * 100)}%`;
}
