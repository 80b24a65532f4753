// Rules many commands share: holds, track locks, the items a command acts on and how they are named.
import type { EditCommand } from "../model/change";
import type { Marker } from "../model/document";
import type { Overlay, SoundLayer } from "../model/document-layers";
import type { SequenceEntry } from "../model/document-frame";
import { layerTrack, overlayTrack, type TimelineLists } from "../model/sequence";
import {
  disabled,
  processing,
  type Availability,
  type CommandContext,
  type CommandEditor,
  type Selection,
  type Target,
} from "./types";
import { TRACK_NAMES, type TrackName } from "../model/tracks";

export const NOTHING_SELECTED = "Select something on the timeline first.";
export const SAVE_FIRST = "Wait for your changes to finish saving.";

/** Why nothing may be edited now, or null. */
export function held(context: CommandContext): Availability | null {
  const { state } = context;
  if (state.preparing) return disabled("Available once the clip has been prepared.");
  if (!state.view.capabilities.rerenderable) return disabled("This clip was made on another machine, and is edited there.");
  if (state.busy === "exporting") return processing("Waiting for the export.");
  return null;
}

export function lockText(tracks: readonly TrackName[]): string {
  const names = [...new Set(tracks)].map((t) => TRACK_NAMES[t]);
  return names.length === 1 ? `The ${names[0]} track is locked.` : `The ${names.join(" and ")} tracks are locked.`;
}

export const isLocked = (context: CommandContext, track: TrackName) => context.state.locked.includes(track);

export const frameRateOf = (context: CommandContext) => context.state.view.source.frameRate;

/** One frame in milliseconds; 100 ms without a frame rate. */
export function frameMs(context: CommandContext): number {
  const rate = frameRateOf(context);
  return rate && rate > 0 ? 1000 / rate : 100;
}

export type Item =
  | { kind: "clip"; id: string; track: TrackName; clip: SequenceEntry }
  | { kind: "overlay"; id: string; track: TrackName; overlay: Overlay }
  | { kind: "marker"; id: string; track: null; marker: Marker }
  | { kind: "layer"; id: string; track: TrackName; layer: SoundLayer };

/** The clip, overlay, marker or layer with this id, looked up in that order. */
function findItem(context: Pick<CommandContext, "clips" | "state">, id: string): Item | null {
  const clip = context.clips.find((c) => c.id === id);
  if (clip) return { kind: "clip", id, track: "video", clip };
  const { view } = context.state;
  const overlay = view.overlays.find((o) => o.id === id);
  if (overlay) return { kind: "overlay", id, track: overlayTrack(overlay), overlay };
  const marker = view.markers.find((m) => m.id === id);
  if (marker) return { kind: "marker", id, track: null, marker };
  const layer = view.audio.layers.find((l) => l.id === id);
  if (layer) return { kind: "layer", id, track: layerTrack(layer), layer };
  return null;
}

/** Every item of some lists, as the commands name them. */
export function itemsOf(lists: {
  clips: readonly SequenceEntry[];
  overlays: readonly Overlay[];
  markers: readonly Marker[];
  layers: readonly SoundLayer[];
}): Item[] {
  return [
    ...lists.clips.map((clip): Item => ({ kind: "clip", id: clip.id, track: "video", clip })),
    ...lists.overlays.map((overlay): Item => ({ kind: "overlay", id: overlay.id, track: overlayTrack(overlay), overlay })),
    ...lists.markers.map((marker): Item => ({ kind: "marker", id: marker.id, track: null, marker })),
    ...lists.layers.map((layer): Item => ({ kind: "layer", id: layer.id, track: layerTrack(layer), layer })),
  ];
}

/** The items a target names. */
export function targetItems(context: CommandContext): Item[] {
  const { target } = context;
  const ids = target.kind === "items" ? target.ids : "id" in target ? [target.id] : [];
  return ids.map((id) => findItem(context, id)).filter((item): item is Item => item !== null);
}

/** Without a menu's own target, the target follows the selection. */
export function targetOfSelection(selection: Selection, context: Pick<CommandContext, "clips" | "state">): Target {
  if (selection.kind === "none") return { kind: "none" };
  const ids = selection.kind === "items" ? selection.ids : [selection.id];
  if (ids.length > 1) return { kind: "items", ids };
  if (ids.length === 0) return { kind: "none" };
  const id = ids[0];
  const found = findItem(context, id);
  if (found) return { kind: found.kind, id };
  const phrase = /^phrase-(\d+)$/.exec(id);
  if (phrase && Number(phrase[1]) < context.state.view.captions.phrases.length) return { kind: "phrase", id };
  return { kind: "none" };
}

const SINGLE_NAME: Readonly<Record<string, [string, string]>> = {
  clip: ["clip", "a clip"],
  text: ["text", "text"],
  video: ["b-roll", "b-roll"],
  image: ["image", "an image"],
  voiceover: ["voiceover", "a voiceover"],
  music: ["music cue", "a music cue"],
  effect: ["effect", "an effect"],
  marker: ["marker", "a marker"],
};

function nameKey(item: Item): string {
  if (item.kind === "overlay") return item.overlay.kind;
  if (item.kind === "layer") return item.layer.kind;
  return item.kind;
}

// A kind this editor does not know yet is named as itself.
const namesOf = (item: Item) => SINGLE_NAME[nameKey(item)] ?? [nameKey(item), nameKey(item)];

/** "clip", "b-roll", "3 items": how a label names what it acts on. */
export function itemName(items: readonly Item[]): string {
  return items.length === 1 ? namesOf(items[0])[0] : `${items.length} items`;
}

/** "a clip", "text", "3 items": how an undo step names what it acted on. */
export function describedItems(items: readonly Item[]): string {
  return items.length === 1 ? namesOf(items[0])[1] : `${items.length} items`;
}

export interface ItemPlan {
  asked: Item[];
  done: Item[];
  availability: Availability;
}

/** Which asked items an edit may touch: none on locked tracks, and never every clip. */
export function planItems(context: CommandContext, asked: Item[] = targetItems(context)): ItemPlan {
  if (asked.length === 0) return { asked, done: [], availability: disabled(NOTHING_SELECTED) };
  const hold = held(context);
  if (hold) return { asked, done: [], availability: hold };
  const unlocked = asked.filter((item) => item.track === null || !isLocked(context, item.track));
  const clips = unlocked.filter((item) => item.kind === "clip");
  const done = clips.length >= context.clips.length ? unlocked.filter((item) => item.kind !== "clip") : unlocked;
  if (done.length === 0) {
    const lockedTracks = asked.flatMap((item) => (item.track && isLocked(context, item.track) ? [item.track] : []));
    const reason = lockedTracks.length > 0 ? lockText(lockedTracks) : "A clip needs at least one piece on its timeline.";
    return { asked, done, availability: disabled(reason) };
  }
  const availability: Availability =
    done.length < asked.length
      ? { state: "available", partial: { applies: done.length, of: asked.length } }
      : { state: "available" };
  return { asked, done, availability };
}

/** "Delete", "Delete clip", "Delete 1 of 2". */
export function itemLabel(verb: string, plan: Pick<ItemPlan, "asked" | "done">): string {
  if (plan.asked.length === 0) return verb;
  if (plan.done.length === plan.asked.length) return `${verb} ${itemName(plan.asked)}`;
  return `${verb} ${plan.done.length} of ${plan.asked.length}`;
}

/** "Fit to frame (1 of 2)": the plain label with the part it acts on. */
export function partialLabel(label: string, availability: Availability): string {
  const partial = availability.state === "available" ? availability.partial : undefined;
  return partial ? `${label} (${partial.applies} of ${partial.of})` : label;
}

export type Lists = TimelineLists<Overlay, SoundLayer, Marker>;

export const listsOf = (c: CommandContext): Lists => ({
  clips: c.clips,
  overlays: c.state.view.overlays,
  markers: c.state.view.markers,
  layers: c.state.view.audio.layers,
});

/** One undo step for every list given that changed. */
export function sendLists(
  e: CommandEditor,
  c: CommandContext,
  next: Partial<Lists>,
  describing: string,
  coalesce?: string,
  also: readonly EditCommand[] = [],
) {
  const before = listsOf(c);
  const edits: EditCommand[] = [];
  const changed = (a: readonly unknown[], b: readonly unknown[] = a) => a.length !== b.length || a.some((x, i) => x !== b[i]);
  if (next.clips && changed(before.clips, next.clips)) edits.push({ kind: "sequence", clips: [...next.clips], describing });
  if (next.overlays && changed(before.overlays, next.overlays))
    edits.push({ kind: "overlays", overlays: [...next.overlays], describing });
  if (next.layers && changed(before.layers, next.layers))
    edits.push({ kind: "audioLayers", layers: [...next.layers], describing });
  if (next.markers && changed(before.markers, next.markers))
    edits.push({ kind: "markers", markers: [...next.markers], describing });
  edits.push(...also);
  if (edits.length > 0) e.store.run({ kind: "batch", commands: edits, describing }, coalesce);
}
