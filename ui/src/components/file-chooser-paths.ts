// What the page's chooser reads from the text in its path field.
import type { ChooserEntry } from "@/lib/bridge/shell-facilities";

/** The folder the typed text is in, and the start of a name in it. */
export function splitTyped(typed: string): { folder: string; prefix: string } {
  const slash = typed.lastIndexOf("/");
  if (slash < 0) return { folder: "", prefix: typed };
  return { folder: typed.slice(0, slash) || "/", prefix: typed.slice(slash + 1) };
}

/** A path typed or pasted whole after the folder shown starts again at its own "/", as "/home/u//tmp/a" reads "/tmp/a". */
export function typedAfresh(typed: string): string {
  const at = typed.lastIndexOf("//");
  return at < 0 ? typed : typed.slice(at + 1);
}

export const joinPath = (folder: string, name: string) => (folder.endsWith("/") ? folder + name : `${folder}/${name}`);

/** The entries whose names start as typed, in any letter case. */
export const matching = (entries: readonly ChooserEntry[], prefix: string) =>
  entries.filter((entry) => entry.name.toLowerCase().startsWith(prefix.toLowerCase()));

/**
 * The text after completing the typed name as far as the matching entries
 * agree; a single folder gets its "/" so that its contents show next.
 */
export function complete(typed: string, entries: readonly ChooserEntry[]): string {
  const { folder, prefix } = splitTyped(typed);
  const found = matching(entries, prefix);
  if (found.length === 0) return typed;
  if (found.length === 1) return joinPath(folder, found[0].name) + (found[0].folder ? "/" : "");
  // Names match in any case, so the first match lends its letters.
  let common = found[0].name.length;
  for (const entry of found.slice(1)) {
    let length = 0;
    while (length < common && entry.name[length]?.toLowerCase() === found[0].name[length].toLowerCase()) length += 1;
    common = length;
  }
  return common > prefix.length ? joinPath(folder, found[0].name.slice(0, common)) : typed;
}
