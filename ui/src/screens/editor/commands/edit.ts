// Delete, ripple delete, duplicate, the clipboard and nudges of the selected items.
import { moveAsEdit, moveCaptions } from "../model/caption-moves";
import { clipLength, duplicateClip, isRefusal, layOut } from "../model/sequence";
import { pasteAt, rippleDeleteClips } from "../model/sequence-ripple";
import { clamp, snapToFrame } from "../model/timecode";
import {
  describedItems,
  frameMs,
  frameRateOf,
  held,
  isLocked,
  itemLabel,
  itemName,
  itemsOf,
  listsOf,
  lockText,
  partialLabel,
  planItems,
  sendLists,
  targetItems,
  type Item,
  type ItemPlan,
  type Lists,
} from "./rules";
import { AVAILABLE, disabled, type Availability, type Command, type CommandContext, type CommandEditor } from "./types";

function without(c: CommandContext, items: readonly Item[]): Lists {
  const gone = new Set(items.map((item) => item.id));
  const lists = listsOf(c);
  return {
    clips: items.some((item) => item.kind === "clip") ? layOut(lists.clips.filter((x) => !gone.has(x.id))) : lists.clips,
    overlays: lists.overlays.filter((x) => !gone.has(x.id)),
    markers: lists.markers.filter((x) => !gone.has(x.id)),
    layers: lists.layers.filter((x) => !gone.has(x.id)),
  };
}

function copyOf(items: readonly Item[]) {
  return {
    clips: items.flatMap((i) => (i.kind === "clip" ? [i.clip] : [])),
    overlays: items.flatMap((i) => (i.kind === "overlay" ? [i.overlay] : [])),
    markers: items.flatMap((i) => (i.kind === "marker" ? [i.marker] : [])),
    layers: items.flatMap((i) => (i.kind === "layer" ? [i.layer] : [])),
  };
}

/** Ids of list items follow their index ("overlay-3"); a moved or new item is addressed by its new one. */
function idAtIndex(like: string, index: number): string {
  return `${like.replace(/-\d+$/, "")}-${index}`;
}

function rippleClips(c: CommandContext): Item[] {
  return targetItems(c).filter((item) => item.kind === "clip");
}

function ripplePlan(c: CommandContext): ItemPlan {
  const asked = targetItems(c);
  if (asked.length > 0 && !asked.some((item) => item.kind === "clip")) {
    return { asked, done: [], availability: disabled("Only a clip leaves a gap to close. Select a clip.") };
  }
  return planItems(c, rippleClips(c));
}

function duplicatePlan(c: CommandContext): ItemPlan {
  const asked = targetItems(c);
  if (asked.length > 0 && asked.every((item) => item.kind === "marker")) {
    return { asked, done: [], availability: disabled("Markers are not duplicated. Add another one instead.") };
  }
  return planItems(
    c,
    asked.filter((item) => item.kind !== "marker"),
  );
}

function duplicate(e: CommandEditor, c: CommandContext, done: readonly Item[]) {
  const ids = new Set(done.map((item) => item.id));
  const lists = listsOf(c);
  const copies: string[] = [];
  const doubled = <T extends { id: string }>(list: readonly T[], copy: (x: T, index: number) => T) => {
    const out: T[] = [];
    for (const x of list) {
      out.push(x);
      if (!ids.has(x.id)) continue;
      const made = copy(x, out.length);
      copies.push(made.id);
      out.push(made);
    }
    return out;
  };
  sendLists(
    e,
    c,
    {
      clips: done.reduce((clips, item) => (item.kind === "clip" ? (duplicateClip(clips, item.id) ?? clips) : clips), lists.clips),
      overlays: doubled(lists.overlays, (x, index) => ({ ...x, id: idAtIndex(x.id, index) })),
      markers: lists.markers,
      layers: doubled(lists.layers, (x, index) => ({ ...x, id: idAtIndex(x.id, index) })),
    },
    `duplicating ${describedItems(done)}`,
  );
  const single = done.length === 1 && done[0].kind !== "clip";
  if (single) e.store.select({ kind: "overlay", id: copies[0] });
}

function pasted(c: CommandContext) {
  const copied = c.state.clipboard;
  if (!copied) return null;
  const result = pasteAt(listsOf(c), copied, c.playheadMs, frameRateOf(c), c.state.locked);
  const count = itemsOf(copied).length - result.skipped;
  // Pasted things carry new ids until the editor reads the lists back.
  const lists = { ...listsOf(c), ...Object.fromEntries(Object.entries(result).filter(([, list]) => list !== undefined)) };
  const items = itemsOf(lists).filter((item) => item.id.startsWith("pasted-"));
  return { result, count, items };
}

const copiedItems = (c: CommandContext): Item[] => (c.state.clipboard ? itemsOf(c.state.clipboard) : []);

function pasteAvailability(c: CommandContext): Availability {
  const copied = copiedItems(c);
  if (copied.length === 0) return disabled("Copy something first.");
  const hold = held(c);
  if (hold) return hold;
  const count = pasted(c)!.count;
  const locked = copied.flatMap((item) => (item.track && isLocked(c, item.track) ? [item.track] : []));
  if (count === 0 && locked.length > 0) return disabled(lockText(locked));
  return count > 0 && count < copied.length ? { state: "available", partial: { applies: count, of: copied.length } } : AVAILABLE;
}

function pasteLabel(c: CommandContext): string {
  const count = pasted(c)?.count ?? 0;
  const copied = copiedItems(c);
  if (count === 0) return "Paste";
  return count < copied.length ? `Paste ${count} of ${copied.length} at playhead` : `Paste ${itemName(copied)} at playhead`;
}

// ---- Nudges: the whole set moves by one amount, kept within the clip.

interface NudgeSet {
  items: Item[];
  /** Indexes of the caption phrases that move with them. */
  phrases: number[];
  availability: Availability;
}

function targetPhrases({ target }: CommandContext): number[] {
  const ids = target.kind === "items" ? target.ids : target.kind === "phrase" ? [target.id] : [];
  return ids.flatMap((id) => {
    const index = /^phrase-(\d+)$/.exec(id);
    return index ? [Number(index[1])] : [];
  });
}

function nudgeSet(c: CommandContext): NudgeSet {
  const asked = targetItems(c);
  const movable = asked.filter((item) => item.kind !== "clip");
  const phrases = targetPhrases(c);
  const none = { items: [], phrases: [] };
  if (asked.length > 0 && movable.length === 0 && phrases.length === 0) {
    return { ...none, availability: disabled("Clips sit end to end and cannot be nudged. Trim them instead.") };
  }
  if (phrases.length === 0) {
    const plan = planItems(c, movable);
    return { items: plan.done, phrases: [], availability: plan.availability };
  }
  const hold = held(c);
  if (hold) return { ...none, availability: hold };
  const plan = movable.length > 0 ? planItems(c, movable) : null;
  const items = plan?.done ?? [];
  const moving = isLocked(c, "captions") ? [] : phrases;
  const of = movable.length + phrases.length;
  const applies = items.length + moving.length;
  if (applies === 0) {
    const tracks = [...movable.flatMap((item) => (item.track ? [item.track] : [])), "captions" as const];
    return { ...none, availability: disabled(lockText(tracks.filter((track) => isLocked(c, track)))) };
  }
  return { items, phrases: moving, availability: applies < of ? { state: "available", partial: { applies, of } } : AVAILABLE };
}

function spanOf(item: Item): [number, number] {
  switch (item.kind) {
    case "overlay":
      return [item.overlay.range.start, item.overlay.range.end];
    case "layer":
      return [item.layer.range.start, item.layer.range.end];
    case "marker":
      return [item.marker.atMs, item.marker.atMs + item.marker.durationMs];
    case "clip":
      return [item.clip.timelineStartMs, item.clip.timelineEndMs];
  }
}

/** How far the set moves: the step snapped from the earliest start, never before 0 nor past the clip's end. */
function nudgeAmount(c: CommandContext, items: readonly Item[], frames: number): number {
  if (items.length === 0) return 0;
  const spans = items.map(spanOf);
  const first = Math.min(...spans.map(([start]) => start));
  const last = Math.max(...spans.map(([, end]) => end));
  const moved = snapToFrame(first + frames * frameMs(c), frameRateOf(c)) - first;
  return clamp(moved, -first, Math.max(0, clipLength(c.clips) - last));
}

function nudge(id: string, label: string, frames: number): Command {
  return {
    id,
    label: (c) => partialLabel(label, nudgeSet(c).availability),
    category: "Timeline",
    when: (c) => nudgeSet(c).availability,
    run: (e, c) => {
      const { items, phrases } = nudgeSet(c);
      let by = items.length > 0 ? nudgeAmount(c, items, frames) : frames * frameMs(c);
      // Captions move only as far as their timing limits allow, and the rest moves with them.
      const captions =
        phrases.length > 0
          ? moveCaptions(c.state.view.captions.phrases, phrases, by, {
              frameRate: frameRateOf(c),
              durationMs: clipLength(c.clips),
            })
          : null;
      if (phrases.length > 0) by = captions?.byMs ?? 0;
      if (by === 0) return;
      const ids = new Set(items.map((item) => item.id));
      const lists = listsOf(c);
      const shift = <T extends { id: string; range: { start: number; end: number } }>(x: T): T =>
        ids.has(x.id) ? { ...x, range: { start: x.range.start + by, end: x.range.end + by } } : x;
      const next = {
        clips: lists.clips,
        overlays: lists.overlays.map(shift),
        layers: lists.layers.map(shift),
        markers: lists.markers.map((m) => (ids.has(m.id) ? { ...m, atMs: m.atMs + by } : m)),
      };
      // Repeated nudges of the same set make one undo step.
      const key = `nudge:${[...ids, ...phrases.map((i) => `phrase-${i}`)].sort().join(",")}`;
      const timing = captions ? [moveAsEdit(captions, "nudging")] : [];
      sendLists(e, c, next, "nudging", key, timing);
    },
  };
}

export const EDIT_COMMANDS: readonly Command[] = [
  {
    id: "edit.delete",
    label: (c) => itemLabel("Delete", planItems(c)),
    category: "Timeline",
    menus: ["clip", "overlay", "marker", "layer", "items"],
    group: "edit",
    destructive: true,
    when: (c) => planItems(c).availability,
    run: (e, c) => {
      const { done } = planItems(c);
      sendLists(e, c, without(c, done), `removing ${describedItems(done)}`);
      e.store.select({ kind: "none" });
    },
  },
  {
    id: "edit.rippleDelete",
    label: (c) => itemLabel("Ripple delete", ripplePlan(c)),
    category: "Timeline",
    menus: ["clip", "items"],
    group: "edit",
    destructive: true,
    when: (c) => ripplePlan(c).availability,
    run: (e, c) => {
      const { done } = ripplePlan(c);
      const next = rippleDeleteClips(
        listsOf(c),
        done.map((item) => item.id),
        c.state.locked,
      );
      if (next && !isRefusal(next)) sendLists(e, c, next, `ripple deleting ${describedItems(done)}`);
      e.store.select({ kind: "none" });
    },
  },
  {
    id: "edit.duplicate",
    label: (c) => itemLabel("Duplicate", duplicatePlan(c)),
    category: "Timeline",
    menus: ["clip", "overlay", "layer", "items"],
    group: "edit",
    when: (c) => duplicatePlan(c).availability,
    run: (e, c) => duplicate(e, c, duplicatePlan(c).done),
  },
  {
    id: "edit.copy",
    label: (c) => itemLabel("Copy", { asked: targetItems(c), done: targetItems(c) }),
    category: "Timeline",
    menus: ["clip", "overlay", "marker", "layer", "items"],
    group: "clipboard",
    when: (c) => (targetItems(c).length === 0 ? disabled("Select something on the timeline first.") : AVAILABLE),
    run: (e, c) => e.store.copy(copyOf(targetItems(c))),
  },
  {
    id: "edit.cut",
    label: (c) => itemLabel("Cut", planItems(c)),
    category: "Timeline",
    menus: ["clip", "overlay", "marker", "layer", "items"],
    group: "clipboard",
    when: (c) => planItems(c).availability,
    run: (e, c) => {
      const { done } = planItems(c);
      e.store.copy(copyOf(done));
      sendLists(e, c, without(c, done), "cutting");
      e.store.select({ kind: "none" });
    },
  },
  {
    id: "edit.paste",
    label: pasteLabel,
    category: "Timeline",
    menus: ["timeline", "markers"],
    group: "clipboard",
    when: pasteAvailability,
    run: (e, c) => {
      const plan = pasted(c);
      if (!plan || plan.count === 0) return;
      sendLists(e, c, plan.result, `pasting ${describedItems(plan.items)}`);
      const ids = plan.items.map((item) => item.id);
      e.store.select(ids.length === 1 ? { kind: "overlay", id: ids[0] } : { kind: "items", ids });
    },
  },
  nudge("edit.nudgeEarlier", "Nudge a frame earlier", -1),
  nudge("edit.nudgeLater", "Nudge a frame later", 1),
  nudge("edit.nudgeEarlierMore", "Nudge ten frames earlier", -10),
  nudge("edit.nudgeLaterMore", "Nudge ten frames later", 10),
];
