// What a change touches: its name in messages, and whether it needs a render.
import { type WireChange } from "./wire";

const CHANGE_NAMES: Partial<Record<keyof WireChange, string>> = {
  cuts: "cuts",
  restore_cuts: "cuts put back",
  sequence: "the timeline",
  overlays: "what is over the picture",
  audio_layers: "the sound laid over it",
  markers: "markers",
  framing: "the framing",
  follow: "what the framing follows",
  remove_follow: "what the framing follows",
  caption_look: "how the captions look",
  caption_style: "the caption template",
  title: "the wording",
  mix: "the mix",
};

/** What a change touches when none of its members has a name. */
export const NAMELESS_CHANGES = "changes";

/** What a change touches, for messages about it. */
export function describeChange(change: WireChange): string {
  const names = [...new Set(Object.keys(change).flatMap((member) => CHANGE_NAMES[member as keyof WireChange] ?? []))];
  if (!names.length) return NAMELESS_CHANGES;
  if (names.length === 1) return names[0];
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

const NO_RENDER = new Set<string>(["title", "description", "hashtags", "cover_ms", "media", "markers"]);

export function changeNeedsRender(change: WireChange): boolean {
  return Object.keys(change).some((member) => !NO_RENDER.has(member));
}

const DERIVED = new Set<string>([
  "start_ms",
  "end_ms",
  "cuts",
  "restore_cuts",
  "aspect_ratio",
  "layout",
  "caption_style",
  "sequence",
  "word_timing",
  "caption_boundaries",
  "caption_highlights",
  "caption_look",
  "framing",
  "restore_framing",
  "follow",
  "remove_follow",
  "filler",
  "remove_filler",
]);

/** Whether the engine works parts of the view out again once the change lands. */
export function changeDerivesView(change: WireChange | null | undefined): boolean {
  return !!change && Object.keys(change).some((member) => DERIVED.has(member));
}
