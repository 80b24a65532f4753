import { useEffect } from "react";
import { useEditor } from "../../kit/EditorContext";
import type { Selection } from "../../model/selection";

const isEmpty = (selection: Selection) => selection.kind === "none" || (selection.kind === "items" && selection.ids.length === 0);

/**
 * On a wide window, a new selection made while no tool was open opens Properties, and open
 * Properties stay open for it. Closing it leaves it closed until the selection changes again.
 */
export function useOpensPropertiesOnSelection(wide: boolean) {
  const { store } = useEditor();
  useEffect(() => {
    if (!wide) return;
    let last = store.snapshot();
    return store.subscribe(() => {
      const now = store.snapshot();
      const before = last;
      last = now;
      // Selecting closes the open tool; Properties stays, to show the new selection.
      const wasFree = before.pane === null || before.pane === "inspector";
      if (now.selection !== before.selection && !isEmpty(now.selection) && wasFree && now.pane === null)
        store.setPane("inspector");
    });
  }, [store, wide]);
}
