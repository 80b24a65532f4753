import { describe, expect, it } from "vitest";
import type { Overlay } from "../../model/document-layers";
import { overlay } from "../../model/document-fixture";
import { brollSlotsOf, footageOverSlot, halfOf, putInHalf, slotLabel } from "./broll-rules";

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

describe("b-roll slots", () => {
  const slot = { range: { start: 2000, end: 7000 }, keywords: ["city"] };
  const fetched = (durationMs: number | null) => ({
    id: "/f.mp4",
    kind: "video" as const,
    name: "Shot",
    path: "/f.mp4",
    url: "asset://localhost/f.mp4",
    durationMs,
    width: 1080,
    height: 1920,
  });

  it.each([
    ["longer footage is cut at the slot's end", 12_000, 7000],
    ["shorter footage ends with itself", 3000, 5000],
    ["footage of unknown length fills the slot", null, 7000],
  ])("%s", (_name, durationMs, end) => {
    const edit = footageOverSlot([overlay(0), overlay(1), overlay(2)], fetched(durationMs), slot);
    expect(edit).toMatchObject({ kind: "overlays", describing: "laying footage over it" });
    const laid = (edit as { overlays: Overlay[] }).overlays[3];
    expect(laid).toMatchObject({ id: "overlay-3", kind: "video", placement: "fill", range: { start: 2000, end } });
  });

  it.each([
    [
      "a minute and a quarter, three keywords of four",
      { range: { start: 75_400, end: 80_000 }, keywords: ["a", "b", "c", "d"] },
      "1:15 – 1:20 · a, b, c",
    ],
    ["no keywords, a trailing dot", { range: { start: -200, end: 4600 }, keywords: [] }, "0:00 – 0:05 · "],
  ])("names a slot of %s", (_name, given, label) => {
    expect(slotLabel(given)).toBe(label);
  });

  it("reads only slots with a range, and only text keywords", () => {
    expect(brollSlotsOf([{ range: { start: 1, end: 2 }, keywords: ["x", 3] }, { keywords: ["y"] }, null])).toEqual([
      { range: { start: 1, end: 2 }, keywords: ["x"] },
    ]);
    expect(brollSlotsOf("none")).toEqual([]);
  });
});
