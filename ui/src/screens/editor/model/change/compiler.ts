// What each kind of edit's compiler is, and the entry it answers.
import type { ClipDocument } from "../document";
import type { ChangeEntry, WireChange } from "./wire";
import type { EditCommand } from "./edit-command";

export const entry = (describing: string, forward: WireChange, backward: WireChange): ChangeEntry => ({
  describing,
  forward,
  backward,
});

/** What an edit of one kind changes in the view, with its undo; null when it changes nothing. */
export type Compiler<K extends EditCommand["kind"]> = (
  command: Extract<EditCommand, { kind: K }>,
  view: ClipDocument,
) => ChangeEntry | null;
export type Compilers<K extends EditCommand["kind"]> = { [Kind in K]: Compiler<Kind> };
