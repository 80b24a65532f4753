import type { Snapshot } from "../../session/store-types";

/** The In to Out range stays as it is while the editor is busy, works out a change or prepares the clip. */
export const selectionHeld = (snapshot: Pick<Snapshot, "busy" | "deriving" | "view">) =>
  snapshot.busy !== null || snapshot.deriving || snapshot.view.preparing !== null;
