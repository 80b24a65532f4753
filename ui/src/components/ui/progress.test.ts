import { describe, expect, it } from "vitest";
import { usageShare } from "./progress";

describe("the usage ring's share", () => {
  it.each([
    [50, 200, 0.25],
    [300, 200, 1],
    [-5, 200, 0],
    [10, 0, 1],
    [10, -3, 1],
  ])("%d of %d is %d", (used, allocation, share) => expect(usageShare(used, allocation)).toBe(share));
});
