// The piece inspector tried as a user would, on a clip the real engine made from a
// spoken video: a piece's end in the recording typed in and kept by the engine, and a
// caption's start typed past the caption after it refused with where that one starts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenshot } from "./support/harness.js";
import { clipDocument as documentOf, clipLengthMs, clipProjectForFile, openClip, saveState } from "./support/clip-project.js";

const run = await clipProjectForFile();
const clipDocument = (page, rank) => documentOf(page, run, rank);

/** Where the clip's last piece ends in the recording: its sequence entry's, else its last kept part's. */
const lastSourceEnd = (document) => document.sequence.at(-1)?.sourceEndMs ?? document.edit.segments.at(-1).source.end;


test("typing where the last piece ends in the recording trims it by that much, and the engine keeps it", async () => {
  const { page, context, rank } = await openClip(run);
  try {
    const opened = await clipDocument(page, rank);
    const frameMs = 1000 / opened.source.frameRate;
    const wantedEnd = lastSourceEnd(opened) - 2000;
    const timeline = page.getByRole("region", { name: "Timeline" });
    await timeline.getByRole("list", { name: "Video" }).getByRole("listitem").last().click();
    // On a wide window the selection opens Properties, the one place that shows the piece.
    const inspector = page.getByRole("region", { name: "Tool panel" });
    const timing = inspector.getByRole("group", { name: "Where it plays in its file" });
    await timing.waitFor();
    await screenshot(page, "properties-1-piece");

    const until = timing.getByLabel("Until");
    await until.fill((wantedEnd / 1000).toFixed(3));
    await until.press("Enter");
    await saveState(page, "Unsaved changes");
    await saveState(page, "Saved");
    await page.getByRole("button", { name: "Undo trimming a clip" }).waitFor();
    await screenshot(page, "properties-2-piece-trimmed");

    const kept = await clipDocument(page, rank);
    const end = lastSourceEnd(kept);
    assert.ok(Math.abs(end - wantedEnd) <= frameMs, `the piece ends at ${end} ms in the recording, not ${wantedEnd} ms`);
    assert.ok(Math.abs(clipLengthMs(opened) - 2000 - clipLengthMs(kept)) <= frameMs, "the clip is two seconds shorter");
  } finally {
    await context.close();
  }
});

test("a caption's start typed past the caption after it is refused with where that one starts", async () => {
  const { page, context, rank } = await openClip(run);
  try {
    const { captions } = await clipDocument(page, rank);
    assert.ok(captions.phrases.length >= 2, "the talk gives at least two captions");
    const timeline = page.getByRole("region", { name: "Timeline" });
    await timeline.getByRole("list", { name: "Captions" }).getByRole("listitem").first().click();
    const inspector = page.getByRole("region", { name: "Tool panel" });
    const start = inspector.getByRole("region", { name: "Caption 1" }).getByLabel("Starts at");
    await start.waitFor();

    await start.fill((captions.phrases[1].range.start / 1000 + 1).toFixed(3));
    await start.press("Enter");
    await page
      .getByRole("status")
      .filter({ hasText: /^The caption after starts at \d\d:\d\d:\d\d:\d\d\.$/ })
      .waitFor();
    await screenshot(page, "properties-3-caption-refused");
    assert.equal(await page.getByRole("button", { name: /^Undo/ }).isDisabled(), true);
    assert.deepEqual((await clipDocument(page, rank)).captions.phrases[0].range, captions.phrases[0].range);
  } finally {
    await context.close();
  }
});
