// Two changes folded into one with the effect of both.
import { type WireChange } from "./wire";

type Keyed = "word_colors" | "word_text" | "word_hidden" | "word_timing" | "caption_boundaries";

const byWord = (item: { phrase: number; word: number }) => `${item.phrase}:${item.word}`;
const byStart = (item: { source_start_ms: number }) => String(item.source_start_ms);

const KEYED_LISTS: [Keyed, (item: never) => string][] = [
  ["word_colors", byWord],
  ["word_text", byWord],
  ["word_hidden", byStart],
  ["word_timing", byStart],
  ["caption_boundaries", byStart],
];

function dropIf(change: WireChange, condition: boolean, ...members: (keyof WireChange)[]) {
  if (condition) for (const member of members) delete change[member];
}

/** One change with the effect of `earlier` followed by `later`. */
export function mergeChanges(earlier: WireChange, later: WireChange): WireChange {
  const merged: WireChange = { ...earlier, ...later };
  const has = (member: keyof WireChange) => member in later;
  dropIf(merged, later.restore_cuts === true, "cuts");
  dropIf(merged, has("cuts"), "restore_cuts");
  dropIf(merged, (later.restore_framing === true || has("layout")) && !has("framing"), "framing");
  dropIf(merged, has("framing"), "restore_framing");
  dropIf(merged, later.remove_follow === true, "follow");
  dropIf(merged, has("follow"), "remove_follow", "framing", "restore_framing");
  dropIf(merged, !has("follow") && (has("layout") || has("framing") || later.restore_framing === true), "follow");
  dropIf(merged, later.remove_filler === true, "filler");
  dropIf(merged, has("filler"), "remove_filler");
  dropIf(merged, later.remove_music === true, "music");
  dropIf(merged, has("music"), "remove_music");
  dropIf(merged, !has("sequence") && (later.restore_cuts === true || has("cuts")), "sequence");
  dropIf(merged, has("sequence"), "cuts", "restore_cuts");
  for (const [member, key] of KEYED_LISTS) {
    const before = (earlier[member] ?? []) as never[];
    const after = (later[member] ?? []) as never[];
    const named = new Set(after.map(key));
    const joined = [...before.filter((item) => !named.has(key(item))), ...after];
    if (joined.length) Object.assign(merged, { [member]: joined });
    else delete merged[member];
  }
  return merged;
}
