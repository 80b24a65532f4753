import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { makeDocument } from "../model/document-fixture";
import { timelinePieces } from "../model/timeline";
import { DeckLayer } from "./DeckLayer";
import type { Region } from "./plan/regions";

const STAGE = { x: 0, y: 0, width: 360, height: 640 };
const WHOLE = { x: 0, y: 0, width: 1, height: 1 };
const piece = timelinePieces(makeDocument())[0];
const region = (members: Partial<Region> = {}): Region => ({
  picture: "piece",
  blurred: false,
  source: { x: 0.25, y: 0, width: 0.5, height: 1 },
  dest: STAGE,
  ...members,
});

function drawDeck(regions: Region[], still: string | null = null) {
  const { container } = render(
    <DeckLayer
      slot={0}
      piece={piece}
      layer={{ layer: { piece: "entering", opacity: 1, dx: 0, dy: 0, scale: 1, clip: null }, order: 0 }}
      regions={regions}
      still={still}
      width={360}
      height={640}
      scale={1}
      filler={null}
      onPictureSize={() => undefined}
      onPictureElement={() => undefined}
    />,
  );
  const layer = container.querySelector<HTMLElement>("[data-slot=deck-layer]")!;
  return {
    layer,
    video: layer.querySelector<HTMLElement>("[data-slot=deck]")!,
    canvas: layer.querySelector("[data-slot=plan-canvas]"),
    still: layer.querySelector<HTMLElement>("[data-slot=deck-still]"),
  };
}

describe("a deck on the stage", () => {
  it("shows one window as its video, laid so the window fills the stage", () => {
    const { layer, video, canvas } = drawDeck([region()]);
    expect(layer.dataset.plan).toBe("window");
    expect(canvas).toBeNull();
    expect([video.style.left, video.style.width, video.style.height]).toEqual(["-180px", "720px", "640px"]);
  });

  it.each<[string, Region[]]>([
    [
      "blurred edges",
      [region({ source: WHOLE, blurred: true }), region({ source: WHOLE, dest: { ...STAGE, y: 218, height: 203 } })],
    ],
    ["two panes", [region({ dest: { ...STAGE, height: 320 } }), region({ dest: { ...STAGE, y: 320, height: 320 } })]],
  ])("paints %s on a canvas, its video out of sight", (_name, regions) => {
    const { layer, video, canvas } = drawDeck(regions);
    expect(layer.dataset.plan).toBe("painted");
    expect(canvas).not.toBeNull();
    expect(video.style.width).toBe("0px");
  });

  it("shows a still picture in place of its video", () => {
    const { video, still } = drawDeck([region({ source: WHOLE, dest: { ...STAGE, y: 218, height: 203 } })], "/asset/poster.png");
    expect(still?.getAttribute("src")).toBe("/asset/poster.png");
    expect([still?.style.top, still?.style.height]).toEqual(["218px", "203px"]);
    expect(video.style.width).toBe("0px");
  });

  it("is hidden while its picture has no size to lay it out by", () => {
    expect(drawDeck([]).layer.style.visibility).toBe("hidden");
  });
});
