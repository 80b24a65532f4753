// What several selected items have in common, and the same change made to each of them.
import { DEFAULT_TEXT_COLOUR } from "../../model/text-overlay";
import type { Overlay } from "../../model/document-layers";
import type { SequenceEntry } from "../../model/document-frame";

/** A text's size as a fraction of the frame's height when it has none of its own. */
export const DEFAULT_TEXT_SIZE = 0.06;

/** One value when every item has it, "mixed" when they differ, null when no item has one. */
export type Shared<T> = { value: T } | "mixed" | null;

export function shared<T>(values: readonly T[]): Shared<T> {
  if (values.length === 0) return null;
  return values.every((value) => value === values[0]) ? { value: values[0] } : "mixed";
}

export interface SeveralFacts {
  opacity: Shared<number>;
  textSize: Shared<number>;
  textColour: Shared<string>;
}

const texts = (overlays: readonly Overlay[]) => overlays.filter((overlay) => overlay.kind === "text");

export function severalFacts(overlays: readonly Overlay[]): SeveralFacts {
  return {
    opacity: shared(overlays.map((overlay) => overlay.opacity)),
    textSize: shared(texts(overlays).map((overlay) => overlay.size ?? DEFAULT_TEXT_SIZE)),
    textColour: shared(texts(overlays).map((overlay) => (overlay.color ?? DEFAULT_TEXT_COLOUR).toLowerCase())),
  };
}

/** The overlay list with `members` given to the chosen overlays, only texts when `textsOnly`. */
export function withShared(
  overlays: readonly Overlay[],
  ids: readonly string[],
  members: Partial<Pick<Overlay, "opacity" | "size" | "color">>,
  textsOnly = false,
): Overlay[] {
  return overlays.map((overlay) =>
    ids.includes(overlay.id) && (!textsOnly || overlay.kind === "text") ? { ...overlay, ...members } : overlay,
  );
}

/** The framing command that gives a piece the framing it has. */
export function framingCommandOf(piece: Pick<SequenceEntry, "framing">): string {
  const { framing } = piece;
  return framing.kind === "layout" ? `timeline.clip.layout.${framing.layout}` : `timeline.clip.framing.${framing.kind}`;
}
