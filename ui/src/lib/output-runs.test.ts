import { beforeEach, describe, expect, it } from "vitest";
import type { OutputRun } from "@/lib/bridge/types";
import { awaitRun, runTold, takenUp } from "./output-runs";

const PROJECT = "0f8fad5b-d9cb-469f-a165-70867728950e";
const run = (members: Partial<OutputRun>): OutputRun => ({
  id: 1,
  kind: "export",
  project: PROJECT,
  rank: null,
  preview: false,
  fraction: null,
  started_at_ms: Date.now() + 1,
  ended_at_ms: 0,
  failure: null,
  exported: null,
  path: null,
  ...members,
});

describe("the runs a page loaded again takes up", () => {
  beforeEach(() => sessionStorage.clear());

  it.each([
    ["a running export", run({}), true],
    ["a running render", run({ kind: "render", rank: 2 }), true],
    ["an exact preview", run({ kind: "render", rank: 2, preview: true }), false],
    ["an export that ended and was not waited for here", run({ ended_at_ms: Date.now() + 5 }), false],
  ])("%s: %s", (_, shown, taken) => {
    expect(takenUp(shown)).toBe(taken);
  });

  it("takes up an end the page was waiting for when it went away, until it is told", async () => {
    let answer!: () => void;
    // The page asks and goes away before the answer: the mark stays.
    void awaitRun({ kind: "export", project: PROJECT, rank: null }, () => new Promise<void>((done) => (answer = done)));
    const ended = run({ ended_at_ms: Date.now() + 5 });
    expect(takenUp(ended)).toBe(true);
    expect(takenUp({ ...ended, rank: 3 }), "another clip's").toBe(false);
    expect(takenUp({ ...ended, started_at_ms: Date.now() - 60_000 }), "one started before the page asked").toBe(false);
    runTold(ended);
    expect(takenUp(ended)).toBe(false);
    answer();
  });

  it("forgets the wait once the page hears the answer itself", async () => {
    await awaitRun({ kind: "render", project: PROJECT, rank: 2 }, async () => "/clip.mp4");
    expect(takenUp(run({ kind: "render", rank: 2, ended_at_ms: Date.now() + 5 }))).toBe(false);
  });
});
