// How a piece of b-roll shares the frame with the speaker, and when it may.
import type { Area } from "./document";
import type { Overlay } from "./document-layers";
import { shapeRatio } from "./framing";

export type OverlayFramingKind = "fill" | "picture_in_picture" | "split";

export const PIP_SPEAKER_WINDOW: Area = { x: 0.04, y: 0.04, width: 0.36, height: 0.36 };
export const SPLIT_BROLL_AREA: Area = { x: 0, y: 0, width: 1, height: 0.5 };
export const SPLIT_SPEAKER_AREA: Area = { x: 0, y: 0.5, width: 1, height: 0.5 };

export const NOT_ALONE = "Another piece of b-roll plays at the same time. Move or shorten one so this one plays alone.";
export const TOO_WIDE_TO_SPLIT = "A 16:9 clip is too wide to stack the b-roll over the speaker.";

type Placed = Pick<Overlay, "placement" | "framing">;

export function overlayFramingKind(overlay: Placed): OverlayFramingKind | null {
  if (overlay.framing) return overlay.framing.kind;
  return overlay.placement === "fill" ? "fill" : null;
}

export const OVERLAY_FRAMING_LABELS: Record<OverlayFramingKind, string> = {
  fill: "Fill",
  picture_in_picture: "Picture-in-picture",
  split: "Split",
};

export function overlayFramingLabel(overlay: Placed): string {
  const kind = overlayFramingKind(overlay);
  if (kind) return OVERLAY_FRAMING_LABELS[kind];
  return overlay.placement === "corner" ? "In a corner" : "In a box";
}

/** The overlay framed another way; it loses its corner and scale. */
export function withOverlayFraming<O extends Overlay>(overlay: O, kind: OverlayFramingKind): O {
  const placed = { ...overlay, corner: null, scale: null };
  if (kind === "split") return { ...placed, placement: "rect", area: SPLIT_BROLL_AREA, framing: { kind: "split" } };
  if (kind === "fill") return { ...placed, placement: "fill", area: null, framing: null };
  const speaker = overlay.framing?.kind === "picture_in_picture" ? overlay.framing.speaker : PIP_SPEAKER_WINDOW;
  return { ...placed, placement: "fill", area: null, framing: { kind: "picture_in_picture", speaker } };
}

/** Where the speaker shows beside the b-roll: its picture-in-picture window or the bottom half of a split. */
export function speakerArea(overlay: Pick<Overlay, "framing">): Area | null {
  if (overlay.framing?.kind === "picture_in_picture") return overlay.framing.speaker;
  return overlay.framing?.kind === "split" ? SPLIT_SPEAKER_AREA : null;
}

export const takesPicture = (overlay: Pick<Overlay, "kind" | "placement" | "opacity">) =>
  overlay.kind !== "text" && overlay.placement !== "corner" && overlay.opacity > 0;

/** No other overlay that takes the picture plays at the same time (touching ends do not overlap). */
export function playsAlone(overlay: Overlay, overlays: readonly Overlay[]): boolean {
  return !overlays.some(
    (other) =>
      other.id !== overlay.id &&
      takesPicture(other) &&
      other.range.start < overlay.range.end &&
      overlay.range.start < other.range.end,
  );
}

/** Why the b-roll cannot be framed this way, or null when it can. */
export function overlayFramingRefusal(
  overlay: Overlay,
  kind: OverlayFramingKind,
  overlays: readonly Overlay[],
  aspectRatio: string,
): string | null {
  if (kind === "fill") return null;
  if (!playsAlone(overlay, overlays)) return NOT_ALONE;
  return kind === "split" && (shapeRatio(aspectRatio) ?? 0) > 1 ? TOO_WIDE_TO_SPLIT : null;
}
