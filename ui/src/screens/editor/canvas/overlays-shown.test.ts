import { describe, expect, it } from "vitest";
import type { Overlay } from "../model/document-layers";
import { overlay } from "../model/document-fixture";
import { overlaysShown } from "./overlays-shown";

const at = (start: number, end: number, members: Partial<Overlay> = {}) => overlay(0, { range: { start, end }, ...members });

describe("the overlays on the canvas", () => {
  it.each<[string, Overlay, number, boolean | null, (string | null)?]>([
    ["an image within its range is drawn", at(1000, 3000), 1000, false],
    ["an image is gone at its end", at(1000, 3000), 3000, null],
    ["an image of opacity 0 is not drawn", at(1000, 3000, { opacity: 0 }), 2000, null],
    ["a video starting within a second is held hidden", at(2000, 3000, { kind: "video" }), 1000, true],
    ["a video starting later is not held yet", at(2001, 3000, { kind: "video" }), 1000, null],
    ["an image starting within a second is not held", at(1500, 3000), 1000, null],
    ["a video that has ended is not held", at(0, 900, { kind: "video" }), 1000, null],
    ["a line being retyped is drawn after its end", at(0, 900, { kind: "text" }), 5000, false, "overlay-0"],
    ["another line's retyping leaves it gone", at(0, 900, { kind: "text" }), 5000, null, "overlay-1"],
  ])("%s", (_case, given, t, hidden, held = null) => {
    const shown = overlaysShown([given], t, held);
    expect(shown).toEqual(hidden === null ? [] : [{ overlay: given, hidden }]);
  });

  it("keeps the overlays' own order, which is their stacking", () => {
    const first = at(0, 5000, { id: "overlay-0" });
    const second = at(1500, 5000, { id: "overlay-1", kind: "video" });
    const third = at(0, 5000, { id: "overlay-2", kind: "text" });
    expect(overlaysShown([first, second, third], 1000).map(({ overlay: { id } }) => id)).toEqual([
      "overlay-0",
      "overlay-1",
      "overlay-2",
    ]);
  });
});
