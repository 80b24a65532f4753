// B-roll laid beside the speaker: a video overlay in the left or right half of the frame.
import type { EditCommand } from "../../model/change";
import type { Area, Overlay } from "../../model/document";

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
