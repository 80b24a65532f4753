// B-roll laid beside the speaker (a video overlay in the left or right half of the frame), and the
// stretches of the clip where stock footage would sit well.
import type { PickedMedia } from "../../host/platform";
import type { EditCommand } from "../../model/change";
import type { Area, StartEnd } from "../../model/document";
import type { Overlay } from "../../model/document-layers";
import { overlayOf } from "../media/media-rules";

export type Half = "left" | "right";

const HALVES: Record<Half, Area> = {
  left: { x: 0, y: 0, width: 0.5, height: 1 },
  right: { x: 0.5, y: 0, width: 0.5, height: 1 },
};

const sameArea = (a: Area, b: Area) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

/** The half of the frame a b-roll fills on its own, or null when it is framed any other way. */
export function halfOf(overlay: Pick<Overlay, "placement" | "area" | "framing">): Half | null {
  const { area } = overlay;
  if (overlay.placement !== "rect" || overlay.framing !== null || area === null) return null;
  return (Object.keys(HALVES) as Half[]).find((half) => sameArea(area, HALVES[half])) ?? null;
}

/** The overlays with one b-roll put in a half of the frame; the speaker keeps their own framing. */
export function putInHalf(overlays: readonly Overlay[], id: string, half: Half): EditCommand {
  return {
    kind: "overlays",
    overlays: overlays.map((overlay) =>
      overlay.id === id
        ? { ...overlay, placement: "rect", area: HALVES[half], framing: null, corner: null, scale: null }
        : overlay,
    ),
    describing: `putting the b-roll in the ${half} half`,
  };
}

/** A stretch of the clip where nobody is on screen and the words are descriptive. */
export interface BrollSlot {
  range: StartEnd;
  keywords: string[];
}

const isRange = (value: unknown): value is StartEnd =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as StartEnd).start === "number" &&
  typeof (value as StartEnd).end === "number";

/** The document's b-roll slots that have a range; keywords that are not texts are passed over. */
export function brollSlotsOf(slots: unknown): BrollSlot[] {
  if (!Array.isArray(slots)) return [];
  return slots.flatMap((slot: { range?: unknown; keywords?: unknown }) =>
    isRange(slot?.range)
      ? [
          {
            range: { start: slot.range.start, end: slot.range.end },
            keywords: Array.isArray(slot.keywords) ? slot.keywords.filter((word) => typeof word === "string") : [],
          },
        ]
      : [],
  );
}

/** Whole minutes and two-digit seconds, rounded to the second. */
export const minutesSeconds = (ms: number) => {
  const seconds = Math.max(0, Math.round(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
};

/** A slot as its row names it: "0:05 – 0:12 · city, night, traffic". */
export const slotLabel = ({ range, keywords }: BrollSlot) =>
  `${minutesSeconds(range.start)} – ${minutesSeconds(range.end)} · ${keywords.slice(0, 3).join(", ")}`;

/** Fetched footage over a slot, from its start for as long as both last. */
export function footageOverSlot(overlays: readonly Overlay[], media: PickedMedia, slot: BrollSlot): EditCommand {
  const end = Math.min(slot.range.end, slot.range.start + (media.durationMs ?? Infinity));
  const overlay = overlayOf(overlays, { ...media, kind: "video" }, { start: slot.range.start, end });
  return { kind: "overlays", overlays: [...overlays, overlay], describing: "laying footage over it" };
}
