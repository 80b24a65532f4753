import { describe, expect, it } from "vitest";
import * as records from "@/test/records";
import { playedMs } from "./clip-length";

describe("a clip's played length", () => {
  it.each<[string, Parameters<typeof records.clip>[0], number]>([
    ["an edited clip: what its edit answered, a speed change included", { played_ms: 16_333 }, 16_333],
    ["a record from before edits kept it: the span less the cuts", {}, 28_000],
    ["a length kept as null counts as not kept", { played_ms: null }, 28_000],
    ["an edit that left it empty stays empty", { played_ms: 0 }, 0],
    ["more cut than the span lasts: nothing", { removed_ms: 40_000 }, 0],
  ])("%s", (_case, more, length) => {
    expect(playedMs(records.clip({ start_ms: 60_000, end_ms: 90_000, removed_ms: 2_000, ...more }))).toBe(length);
  });
});
