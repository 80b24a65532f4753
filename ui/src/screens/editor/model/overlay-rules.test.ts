import { describe, expect, it } from "vitest";
import type { Overlay } from "./document-layers";
import { overlay } from "./document-fixture";
import {
  overlayFramingKind,
  overlayFramingLabel,
  overlayFramingRefusal,
  playsAlone,
  speakerArea,
  withOverlayFraming,
  type OverlayFramingKind,
} from "./overlay-rules";

const SPEAKER = { x: 0.5, y: 0.5, width: 0.4, height: 0.3 };
const broll = (index: number, start: number, end: number, members: Partial<Overlay> = {}) =>
  overlay(index, { kind: "video", range: { start, end }, ...members });

describe("the framing kind of an overlay", () => {
  it.each<[string, Partial<Overlay>, OverlayFramingKind | null, string, unknown]>([
    [
      "picture-in-picture",
      { framing: { kind: "picture_in_picture", speaker: SPEAKER } },
      "picture_in_picture",
      "Picture-in-picture",
      SPEAKER,
    ],
    ["split", { placement: "rect", framing: { kind: "split" } }, "split", "Split", { x: 0, y: 0.5, width: 1, height: 0.5 }],
    ["filling the frame", { placement: "fill" }, "fill", "Fill", null],
    ["in a corner", { placement: "corner", corner: "top_left" }, null, "In a corner", null],
    ["in a box", { placement: "rect", area: { x: 0.1, y: 0.1, width: 0.3, height: 0.3 } }, null, "In a box", null],
  ])("%s", (_case, members, kind, label, speaker) => {
    const framed = overlay(0, members);
    expect(overlayFramingKind(framed)).toBe(kind);
    expect(overlayFramingLabel(framed)).toBe(label);
    expect(speakerArea(framed)).toEqual(speaker);
  });
});

describe("framing b-roll another way", () => {
  const cornered = broll(0, 0, 1000, { placement: "corner", corner: "top_right", scale: 0.2 });

  it.each<[string, Overlay, OverlayFramingKind, Partial<Overlay>]>([
    [
      "split takes the top half",
      cornered,
      "split",
      { placement: "rect", area: { x: 0, y: 0, width: 1, height: 0.5 }, framing: { kind: "split" } },
    ],
    [
      "fill drops the area and framing",
      broll(0, 0, 1000, { placement: "rect", framing: { kind: "split" } }),
      "fill",
      { placement: "fill", area: null, framing: null },
    ],
    [
      "picture-in-picture starts from the default window",
      cornered,
      "picture_in_picture",
      {
        placement: "fill",
        area: null,
        framing: { kind: "picture_in_picture", speaker: { x: 0.04, y: 0.04, width: 0.36, height: 0.36 } },
      },
    ],
    [
      "picture-in-picture keeps the window it has",
      broll(0, 0, 1000, { framing: { kind: "picture_in_picture", speaker: SPEAKER } }),
      "picture_in_picture",
      { placement: "fill", area: null, framing: { kind: "picture_in_picture", speaker: SPEAKER } },
    ],
  ])("%s, losing the corner and scale", (_case, from, kind, members) => {
    expect(withOverlayFraming(from, kind)).toEqual({ ...from, corner: null, scale: null, ...members });
  });
});

describe("b-roll that plays alone", () => {
  const first = broll(0, 0, 1000);

  it.each<[string, Overlay, boolean]>([
    ["a text at the same time", broll(1, 0, 1000, { kind: "text" }), true],
    ["a picture in a corner at the same time", broll(1, 0, 1000, { kind: "image", placement: "corner" }), true],
    ["an invisible picture at the same time", broll(1, 0, 1000, { opacity: 0 }), true],
    ["an image filling the frame at the same time", broll(1, 500, 600, { kind: "image" }), false],
  ])("beside %s: %s", (_case, other, alone) => {
    expect(playsAlone(first, [first, other])).toBe(alone);
  });

  it.each<[number, boolean]>([
    [1000, true],
    [999, false],
  ])("two b-rolls, the second starting at %d ms: both play alone is %s", (start, alone) => {
    const second = broll(1, start, 2000);
    expect([playsAlone(first, [first, second]), playsAlone(second, [first, second])]).toEqual([alone, alone]);
  });
});

describe("refusing a framing", () => {
  const alone = broll(0, 0, 1000);
  const crowded = [alone, broll(1, 500, 1500)];
  const NOT_ALONE = "Another piece of b-roll plays at the same time. Move or shorten one so this one plays alone.";
  const TOO_WIDE = "A 16:9 clip is too wide to stack the b-roll over the speaker.";

  it.each<[string, Overlay[], OverlayFramingKind, string, string | null]>([
    ["picture-in-picture beside other b-roll", crowded, "picture_in_picture", "9:16", NOT_ALONE],
    ["split beside other b-roll in a wide clip", crowded, "split", "16:9", NOT_ALONE],
    ["split in a wide clip", [alone], "split", "16:9", TOO_WIDE],
    ["split in a square clip", [alone], "split", "1:1", null],
    ["split in a vertical clip", [alone], "split", "9:16", null],
    ["picture-in-picture in a wide clip", [alone], "picture_in_picture", "16:9", null],
    ["fill beside other b-roll", crowded, "fill", "16:9", null],
  ])("%s", (_case, overlays, kind, aspectRatio, refusal) => {
    expect(overlayFramingRefusal(alone, kind, overlays, aspectRatio)).toBe(refusal);
  });
});
