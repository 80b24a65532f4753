import { describe, expect, it } from "vitest";
import { barWidth, changeLine, dateMarks, figure, percent, periodLabel, pickedPoint, platformShare } from "./analytics";

describe("the analytics figures", () => {
  it.each([
    [7, "Last 7 days"],
    [90, "Last 90 days"],
    [365, "Last 12 months"],
  ])("labels %i days", (days, label) => {
    expect(periodLabel(days)).toBe(label);
  });

  it.each([
    [0.004, { text: "No change", direction: "none" }],
    [-0.004, { text: "No change", direction: "none" }],
    [-0.126, { text: "13%", direction: "down" }],
    [0.12, { text: "12%", direction: "up" }],
  ])("reads a change of %f", (delta, change) => {
    expect(changeLine(delta)).toEqual(change);
  });

  it("puts a single point at the start with no middle date", () => {
    const views = figure([40], 160, 1);
    expect(views.step).toBe(720);
    expect(views.x(0)).toBe(0);
    expect(dateMarks(1)).toEqual([0]);
    expect(dateMarks(2)).toEqual([0, 1]);
    expect(dateMarks(5)).toEqual([0, 2, 4]);
  });

  it("keeps a scale for a line of zeros", () => {
    const engagement = figure([0, 0, 0], 110, 0.01);
    expect(engagement.max).toBe(0.01);
    expect(`peak ${percent(engagement.max)}`).toBe("peak 1.0%");
    expect(engagement.y(0)).toBe(12 + 90);
    expect(engagement.guides).toEqual([12, 57, 102]);
  });

  it.each([
    [1, 28],
    [100, 5.2],
    [1000, 2],
  ])("draws %i bars %f units wide", (count, width) => {
    expect(barWidth(count)).toBeCloseTo(width);
  });

  it.each([
    [0, 500, 2],
    [1, 500, 2],
    [250, 500, 50],
    [0, 0, 2],
  ])("never draws a platform bar below 2 %%: %i of %i", (views, largest, share) => {
    expect(platformShare(views, largest)).toBe(share);
  });

  it("picks the point nearest the pointer", () => {
    expect(pickedPoint(0.49, 5)).toBe(2);
    expect(pickedPoint(1.4, 5)).toBe(4);
    expect(pickedPoint(-1, 5)).toBe(0);
  });
});
