// The speaker's window beside a piece of b-roll: the stage's own picture,
// covering the window, as the engine lays it over the b-roll.
import { useMemo } from "react";
import type { Area } from "../../model/document";
import { PlanCanvas, type PictureElement } from "./PlanCanvas";
import { type Region, regionsInWindow } from "./regions";

/** What the live deck draws on the stage, for windows that show it again. */
export interface StagePicture {
  regions: readonly Region[];
  piece: PictureElement | null;
  filler: PictureElement | null;
  /** Surface pixels per stage pixel. */
  scale: number;
  /** The piece's colour grade, as a filter. */
  filter: string | undefined;
}

const percent = (fraction: number) => `${fraction * 100}%`;

export function SpeakerWindow({
  area,
  picture,
  width,
  height,
}: {
  area: Area;
  picture: StagePicture;
  width: number;
  height: number;
}) {
  const [windowWidth, windowHeight] = [area.width * width, area.height * height];
  const regions = useMemo(
    () => regionsInWindow(picture.regions, { width, height }, { width: windowWidth, height: windowHeight }),
    [picture.regions, width, height, windowWidth, windowHeight],
  );
  return (
    <div
      data-slot="speaker-window"
      aria-hidden
      className="absolute overflow-hidden"
      style={{ left: percent(area.x), top: percent(area.y), width: percent(area.width), height: percent(area.height) }}
    >
      <PlanCanvas
        regions={regions}
        width={windowWidth}
        height={windowHeight}
        scale={picture.scale}
        piece={picture.piece}
        filler={picture.filler}
        style={{ filter: picture.filter }}
      />
    </div>
  );
}
