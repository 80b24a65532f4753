// One compiler per kind of edit, as each module's table gives them.
import type { ClipDocument } from "../document";
import { type ChangeEntry } from "./wire";
import { type EditCommand } from "./edit-command";
import { mergeChanges } from "./merge";
import { entry, type Compiler, type Compilers } from "./compiler";
import { timelineCompilers } from "./compile-timeline";
import { framingCompilers } from "./compile-framing";
import { captionsCompilers } from "./compile-captions";
import { wordsCompilers } from "./compile-words";
import { soundCompilers } from "./compile-sound";
import { clipCompilers } from "./compile-clip";

const COMPILERS: Compilers<EditCommand["kind"]> = {
  ...timelineCompilers,
  ...framingCompilers,
  ...captionsCompilers,
  ...wordsCompilers,
  ...soundCompilers,
  ...clipCompilers,
  batch(command, view) {
    const parts = command.commands
      .map((inner) => compileChange(inner, view))
      .filter((part): part is ChangeEntry => part !== null);
    if (!parts.length) return null;
    return entry(
      command.describing,
      parts.map((part) => part.forward).reduce(mergeChanges),
      parts.map((part) => part.backward).reduce(mergeChanges),
    );
  },
};

/** The change an edit makes to the view, with its undo; null when it changes nothing. */
export function compileChange<K extends EditCommand["kind"]>(
  command: Extract<EditCommand, { kind: K }>,
  view: ClipDocument,
): ChangeEntry | null {
  return (COMPILERS[command.kind] as Compiler<K>)(command, view);
}
