// What the user has chosen among the clip's overlays and pieces.
export type Selection = { kind: "none" } | { kind: "overlay"; id: string } | { kind: "items"; ids: string[] };

export const selectedIds = (selection: Selection): string[] =>
  selection.kind === "overlay" ? [selection.id] : selection.kind === "items" ? selection.ids : [];

export const selectionOf = (ids: string[]): Selection =>
  ids.length === 0 ? { kind: "none" } : ids.length === 1 ? { kind: "overlay", id: ids[0] } : { kind: "items", ids };
