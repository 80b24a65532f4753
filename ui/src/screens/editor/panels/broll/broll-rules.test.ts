import { describe, expect, it } from "vitest";
import type { Overlay } from "../../model/document";
import { overlay } from "../../model/document-fixture";
import { halfOf, putInHalf } from "./broll-rules";

const LEFT = { x: 0, y: 0, width: 0.5, height: 1 };
const RIGHT = { x: 0.5, y: 0, width: 0.5, height: 1 };

describe("b-roll in a half of the frame", () => {
  it.each([
    ["the left half", { placement: "rect", area: LEFT }, "left"],
    ["the right half", { placement: "rect", area: RIGHT }, "right"],
    ["filling the frame", { placement: "fill", area: null }, null],
    ["a box that is not a half", { placement: "rect", area: { ...LEFT, height: 0.9 } }, null],
    [
      "the top half of a split",
      { placement: "rect", area: { x: 0, y: 0, width: 1, height: 0.5 }, framing: { kind: "split" } },
      null,
    ],
    [
      "a half with the speaker in a window",
      { placement: "rect", area: LEFT, framing: { kind: "picture_in_picture", speaker: LEFT } },
      null,
    ],
  ] as const)("%s", (_label, members, half) =>
    expect(halfOf(overlay(0, { kind: "video", ...members } as Partial<Overlay>))).toBe(half),
  );

  it("puts one b-roll in a half, dropping its corner and its framing against the speaker", () => {
    const framed = overlay(1, { kind: "video", placement: "corner", corner: "top_left", scale: 0.3, framing: { kind: "split" } });
    const edit = putInHalf([overlay(0), framed], "overlay-1", "right") as { overlays: Overlay[]; describing: string };
    expect(edit.overlays[0]).toEqual(overlay(0));
    expect(edit.overlays[1]).toEqual({ ...framed, placement: "rect", area: RIGHT, corner: null, scale: null, framing: null });
    expect(halfOf(edit.overlays[1])).toBe("right");
    expect(edit.describing).toBe("putting the b-roll in the right half");
  });
});
