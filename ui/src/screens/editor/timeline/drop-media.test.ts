import { describe, expect, it } from "vitest";
import { makeDocument, mediaEntry, sequenceEntry } from "../model/document-fixture";
import { layOut } from "../model/sequence";
import type { EditCommand } from "../model/change";
import { dropMedia } from "./drop-media";

const broll = { ...mediaEntry("/media/broll.mp4", 1), durationMs: 3000 };
/** The one media edit a drop makes. */
function mediaEdit(command: EditCommand | null) {
  expect(command).toMatchObject({ kind: "batch", describing: "adding a clip" });
  const [only] = command?.kind === "batch" ? command.commands : [];
  if (only?.kind !== "media") throw new Error("a drop makes one media edit");
  return only;
}

const pieces = layOut([sequenceEntry("a", { start: 0, end: 4000 }), sequenceEntry("b", { start: 8000, end: 12_000 })]);

describe("dropping a project medium on the timeline", () => {
  it.each([
    ["before the first piece's middle", 1000, ["clip-2", "a", "b"]],
    ["past the first piece's middle", 2500, ["a", "clip-2", "b"]],
    ["past every piece", 7000, ["a", "b", "clip-2"]],
  ])("%s puts the new piece there", (_case, atMs, order) => {
    const command = mediaEdit(dropMedia(makeDocument({ sequence: pieces }), [broll], broll.id, atMs));
    expect(command.clips?.map((clip) => clip.id)).toEqual(order);
  });

  it("adds the medium's path once, and the piece plays all of it from its index", () => {
    const command = mediaEdit(dropMedia(makeDocument({ sequence: pieces }), [broll], broll.id, 0));
    expect(command.paths).toEqual(["/media/broll.mp4"]);
    const listed = mediaEdit(
      dropMedia(makeDocument({ sequence: pieces, media: [mediaEntry("/x.mp4"), broll] }), [broll], broll.id, 0),
    );
    expect(listed.paths).toEqual(["/x.mp4", "/media/broll.mp4"]);
    expect(listed.clips?.[0]).toMatchObject({
      media: 1,
      sourceStartMs: 0,
      sourceEndMs: 3000,
      timelineStartMs: 0,
      timelineEndMs: 3000,
      transition: null,
      framing: { kind: "auto" },
    });
  });

  it.each([
    ["a video of unknown length", { ...broll, durationMs: null }],
    ["a still, whatever its probe said", { ...broll, kind: "image" as const, durationMs: 40 }],
  ])("%s lasts 4000 ms", (_case, medium) => {
    const command = mediaEdit(dropMedia(makeDocument(), [medium], broll.id, 0));
    expect(command.clips?.[0].sourceEndMs).toBe(4000);
  });

  it.each([
    ["not ready", [{ ...broll, state: "preparing" as const }], broll.id],
    ["not the project's", [broll], "someone-else"],
  ])("a medium %s adds nothing", (_case, media, id) => expect(dropMedia(makeDocument(), media, id, 0)).toBeNull());
});
