import { describe, expect, it } from "vitest";
import { marker } from "./document-fixture";
import { draggedMarkerAt, inTimeOrder, removeMarker, replaceMarker } from "./marker-model";

const at = (markers: { id: string; atMs: number; name: string }[]) => markers.map(({ id, atMs, name }) => [id, atMs, name]);

describe("markers in time order", () => {
  const list = [marker(0, { atMs: 1000, name: "a" }), marker(1, { atMs: 3000, name: "b" }), marker(2, { atMs: 5000, name: "c" })];

  it("places a new marker by its time and answers its id", () => {
    const added = marker(9, { atMs: 4000, name: "new" });
    const { markers, id } = inTimeOrder([...list, added], added);
    expect(at(markers)).toEqual([
      ["marker-0", 1000, "a"],
      ["marker-1", 3000, "b"],
      ["marker-2", 4000, "new"],
      ["marker-3", 5000, "c"],
    ]);
    expect(id).toBe("marker-2");
  });

  it.each([
    ["moved past the others", 6000, "marker-2", ["b", "c", "a"]],
    ["moved onto another's time keeps the list's order", 3000, "marker-0", ["a", "b", "c"]],
    ["to the start", 0, "marker-0", ["a", "b", "c"]],
  ])("a marker %s", (_label, atMs, id, names) => {
    const next = replaceMarker(list, "marker-0", { ...list[0], atMs });
    expect(next.id).toBe(id);
    expect(next.markers.map((m) => m.name)).toEqual(names);
    expect(next.markers.map((m) => m.id)).toEqual(["marker-0", "marker-1", "marker-2"]);
  });

  it("renumbers what is left after a removal", () =>
    expect(at(removeMarker(list, "marker-1"))).toEqual([
      ["marker-0", 1000, "a"],
      ["marker-1", 5000, "c"],
    ]));
});

describe("a dragged marker", () => {
  it.each([
    ["onto the frame grid", { atMs: 1000, durationMs: 0 }, 10, 25, 10_000, 1000],
    ["a frame later", { atMs: 1000, durationMs: 0 }, 30, 25, 10_000, 1040],
    ["whole ms without a frame rate", { atMs: 1000, durationMs: 0 }, 0.6, null, 10_000, 1001],
    ["never before the start", { atMs: 1000, durationMs: 0 }, -5000, 25, 10_000, 0],
    ["up to the clip's end", { atMs: 1000, durationMs: 0 }, 20_000, 25, 10_000, 10_000],
    ["with all its length inside the clip", { atMs: 1000, durationMs: 2000 }, 20_000, 25, 10_000, 8000],
    ["longer than the clip, at the start", { atMs: 0, durationMs: 12_000 }, 500, null, 10_000, 0],
  ])("lands %s", (_label, m, byMs, frameRate, clipMs, landed) =>
    expect(draggedMarkerAt(m, byMs, frameRate, clipMs)).toBe(landed),
  );
});
