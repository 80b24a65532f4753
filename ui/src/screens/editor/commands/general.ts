// Saving, history, rendering, the selection and the cover.
import { held, SAVE_FIRST } from "./rules";
import { AVAILABLE, disabled, HIDDEN, processing, type Command, type CommandContext } from "./types";

const exporting = (c: CommandContext) => c.state.busy === "exporting";

function coverMoment(c: CommandContext): number {
  return Math.round(c.target.kind === "timeline" ? c.target.atMs : c.playheadMs);
}

export const GENERAL_COMMANDS: readonly Command[] = [
  {
    id: "project.undo",
    label: (c) => (c.state.undoing ? `Undo ${c.state.undoing}` : "Undo"),
    category: "General",
    menus: ["timeline", "canvas"],
    group: "history",
    when: (c) =>
      exporting(c) ? processing("Waiting for the export.") : c.state.undoing === null ? disabled("Nothing to undo.") : AVAILABLE,
    run: (e) => e.store.undo(),
  },
  {
    id: "project.redo",
    label: (c) => (c.state.redoing ? `Redo ${c.state.redoing}` : "Redo"),
    category: "General",
    menus: ["timeline", "canvas"],
    group: "history",
    when: (c) =>
      exporting(c) ? processing("Waiting for the export.") : c.state.redoing === null ? disabled("Nothing to redo.") : AVAILABLE,
    run: (e) => e.store.redo(),
  },
  {
    id: "project.save",
    label: "Save now",
    category: "General",
    when: ({ state }) => {
      if (state.save === "saving") return processing("Saving…");
      if (state.save === "conflict") return disabled("Someone else changed this clip. Reload it or keep your version first.");
      if (state.save === "saved") return disabled("Everything is saved.");
      return AVAILABLE;
    },
    run: (e) => e.store.flush(),
  },
  {
    id: "project.render",
    label: "Render",
    category: "General",
    when: ({ state }) => {
      if (!state.view.capabilities.rerenderable) return HIDDEN;
      if (state.busy === "rendering" || (state.view.render.working && state.busy !== "previewing")) {
        return processing("This clip is already rendering.");
      }
      if (state.busy) return processing("Something is already running.");
      if (state.save !== "saved") return disabled(SAVE_FIRST);
      if (!state.needsRender) return disabled("The clip on disk is up to date.");
      return AVAILABLE;
    },
    run: (e) => e.store.render(),
  },
  {
    id: "selection.clear",
    label: "Clear selection",
    category: "General",
    when: (c) => (c.state.selection.kind === "none" ? disabled("Nothing is selected.") : AVAILABLE),
    run: (e) => e.store.select({ kind: "none" }),
  },
  {
    id: "selection.all",
    label: "Select everything on the timeline",
    category: "General",
    when: (c) => (everything(c).length === 0 ? disabled("There is nothing on the timeline to select.") : AVAILABLE),
    run: (e, c) => e.store.select({ kind: "items", ids: everything(c) }),
  },
  {
    id: "clip.cover.here",
    label: (c) => (c.target.kind === "timeline" ? "Use this moment as the cover" : "Use this frame as the cover"),
    category: "General",
    menus: ["canvas", "timeline"],
    group: "cover",
    when: (c) =>
      held(c) ??
      (Math.round(c.state.view.cover?.atMs ?? 0) === coverMoment(c) ? disabled("This frame is already the cover.") : AVAILABLE),
    run: (e, c) => e.store.run({ kind: "cover", atMs: coverMoment(c) }),
  },
  {
    id: "project.preview",
    label: "Preview exactly",
    category: "General",
    when: ({ state }) => {
      const { canPreview, rerenderable } = state.view.capabilities;
      if (!canPreview || !rerenderable) return HIDDEN;
      if (state.preparing) return disabled("Available once the clip has been prepared.");
      if (state.busy === "previewing") return processing("Rendering a preview. It opens when it is made.");
      if (state.busy) return processing("Something is already running.");
      if (state.save !== "saved") return disabled(SAVE_FIRST);
      return AVAILABLE;
    },
    run: (e) => e.store.previewExactly(),
  },
];

function everything({ clips, state: { view } }: CommandContext): string[] {
  return [...clips, ...view.overlays, ...view.markers, ...view.audio.layers].map((item) => item.id);
}
