import { describe, expect, it } from "vitest";
import type { Area } from "./document";
import {
  type Box,
  boxArea,
  boxCentredAt,
  boxOfCrop,
  boxResized,
  boxWithShape,
  cellShape,
  paneCells,
  type Point,
  ratioText,
  swappedBoxes,
} from "./box-geometry";

const wide = { width: 1920, height: 1080 };
const sameShape = 16 / 9;
const upright = 9 / 16;
const near = (area: Area) => Object.values(area).map((value) => Math.round(value * 1e6) / 1e6);

describe("the part of the recording a box shows", () => {
  it.each<[string, Box, number, Area]>([
    ["the widest upright window", { x: 0.5, y: 0.5, zoom: 1 }, upright, { x: 0.341796875, y: 0, width: 0.31640625, height: 1 }],
    ["half of it at zoom 2", { x: 0.5, y: 0.5, zoom: 2 }, upright, { x: 0.4208984375, y: 0.25, width: 0.158203125, height: 0.5 }],
    ["pushed back inside at an edge", { x: 0.95, y: 0.1, zoom: 2 }, sameShape, { x: 0.5, y: 0, width: 0.5, height: 0.5 }],
    ["a wider shape than the recording", { x: 0.5, y: 0.5, zoom: 1 }, 32 / 9, { x: 0, y: 0.25, width: 1, height: 0.5 }],
    ["a zoom beyond 4 held at 4", { x: 0.5, y: 0.5, zoom: 9 }, sameShape, { x: 0.375, y: 0.375, width: 0.25, height: 0.25 }],
    ["a shape beyond 5 held at 5", { x: 0.5, y: 0.5, zoom: 1 }, 8, { x: 0, y: 0.3222222, width: 1, height: 0.3555556 }],
  ])("%s", (_label, box, shape, area) => expect(near(boxArea(box, shape, wide))).toEqual(near(area)));

  it.each<[string, Point, Point]>([
    ["inside", { x: 0.3, y: 0.6 }, { x: 0.3, y: 0.6 }],
    ["past the left and top", { x: -1, y: 0 }, { x: 0.25, y: 0.25 }],
    ["past the right and bottom", { x: 2, y: 0.9 }, { x: 0.75, y: 0.75 }],
  ])("a box moved %s keeps inside the recording", (_label, centre, kept) => {
    const moved = boxCentredAt({ x: 0.5, y: 0.5, zoom: 2 }, sameShape, wide, centre);
    expect({ x: moved.x, y: moved.y }).toEqual(kept);
    expect(moved.zoom).toBe(2);
  });

  it.each<[string, Point, Point, Box]>([
    ["down and right", { x: 0.2, y: 0.2 }, { x: 0.7, y: 0.5 }, { x: 0.45, y: 0.45, zoom: 2 }],
    ["up and left", { x: 0.8, y: 0.8 }, { x: 0.3, y: 0.6 }, { x: 0.55, y: 0.55, zoom: 2 }],
    ["to almost nothing, stopping at zoom 4", { x: 0.2, y: 0.2 }, { x: 0.21, y: 0.21 }, { x: 0.325, y: 0.325, zoom: 4 }],
    ["past the edge, stopping at the edge", { x: 0.2, y: 0.2 }, { x: 1, y: 1 }, { x: 0.6, y: 0.6, zoom: 1.25 }],
  ])("resizing by a corner dragged %s keeps the shape and the other corner", (_label, fixed, pointer, box) => {
    const resized = boxResized({ x: 0.5, y: 0.5, zoom: 1 }, sameShape, wide, fixed, pointer);
    expect(resized).toEqual(box);
    const area = boxArea(resized, sameShape, wide);
    expect(area.width / area.height).toBeCloseTo(1);
  });

  it.each<[number, number]>([
    [0.1, 0.2],
    [1, 1],
    [12, 5],
  ])("a shape of %s is kept as %s", (shape, kept) =>
    expect(boxWithShape({ x: 0.5, y: 0.5, zoom: 1 }, shape, wide).shape).toBe(kept),
  );

  it.each<[string, Area]>([
    ["an upright crop", { x: 0.1, y: 0, width: 0.31640625, height: 1 }],
    ["a small square", { x: 0.6, y: 0.2, width: 0.25, height: 0.4444444 }],
  ])("the box made of %s shows that crop again", (_label, crop) => {
    const box = boxOfCrop(crop, wide);
    expect(near(boxArea(box, box.shape!, wide))).toEqual(near(crop).map((value) => expect.closeTo(value, 2)));
  });
});

describe("panes", () => {
  it.each<[number, string]>([
    [9 / 16, "9:16"],
    [16 / 9, "16:9"],
    [1, "1:1"],
    [0.8, "4:5"],
    [1.3334, "4:3"],
    [Math.PI, "22:7"],
    [0.2013, "0.20:1"],
  ])("the shape %s reads %s", (shape, text) => expect(ratioText(shape)).toBe(text));

  it.each<[string, string, number, { width: number; height: number }, boolean, Area[]]>([
    [
      "a grid of four in two rows of two",
      "grid",
      4,
      { width: 1080, height: 1920 },
      false,
      [
        { x: 0, y: 0, width: 0.5, height: 0.5 },
        { x: 0.5, y: 0, width: 0.5, height: 0.5 },
        { x: 0, y: 0.5, width: 0.5, height: 0.5 },
        { x: 0.5, y: 0.5, width: 0.5, height: 0.5 },
      ],
    ],
    [
      "a grid of three in one column, on even pixels",
      "grid",
      3,
      { width: 1000, height: 1000 },
      false,
      [
        { x: 0, y: 0, width: 1, height: 0.334 },
        { x: 0, y: 0.334, width: 1, height: 0.334 },
        { x: 0, y: 0.668, width: 1, height: 0.332 },
      ],
    ],
    [
      "gameplay's band above the game",
      "gameplay",
      2,
      { width: 1080, height: 1920 },
      false,
      [
        { x: 0, y: 0, width: 1, height: 0.3 },
        { x: 0, y: 0.3, width: 1, height: 0.7 },
      ],
    ],
    [
      "one pane over a video below",
      "split_screen",
      1,
      { width: 1080, height: 1920 },
      true,
      [{ x: 0, y: 0, width: 1, height: 0.5 }],
    ],
    [
      "the action above the whole recording",
      "action_over_frame",
      2,
      { width: 1080, height: 1920 },
      false,
      [
        { x: 0, y: 0, width: 1, height: 1312 / 1920 },
        { x: 0, y: 1312 / 1920, width: 1, height: 608 / 1920 },
      ],
    ],
  ])("%s", (_label, layout, count, frame, videoBelow, cells) =>
    expect(paneCells(layout, count, frame, wide, videoBelow).map(near)).toEqual(cells.map(near)),
  );

  it("gives a pane the shape of its cell in the frame's pixels", () =>
    expect(cellShape({ x: 0, y: 0, width: 1, height: 0.5 }, { width: 1080, height: 1920 })).toBe(1.125));

  it("swaps two boxes, leaving the others", () => {
    const boxes = [1, 2, 3].map((x) => ({ x, y: 0, zoom: 1 }));
    expect(swappedBoxes(boxes, 0, 2).map((box) => box.x)).toEqual([3, 2, 1]);
    expect(boxes.map((box) => box.x)).toEqual([1, 2, 3]);
  });
});
