// The Properties panel tried as a user would, on a clip the real engine made from a
// spoken video: a piece's end in the recording typed in and kept by the engine, and a
// caption's start typed past the caption after it refused with where that one starts.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshFolders, invoke, openApp, screenshot } from "./support/harness.js";
import { startClipProject, stopClipProject } from "./support/clip-project.js";

const folders = await freshFolders();
const run = { running: undefined, browser: undefined, models: undefined, projectId: undefined };

before(
  async () => {
    const { context } = await startClipProject(folders, run);
    await context.close();
  },
  { timeout: 400_000 },
);

after(() => stopClipProject(folders, run));

const saveState = (page, text) => page.getByText(text, { exact: true }).waitFor({ timeout: 30_000 });

/** The first clip's editor, open and saved; answers the page and the clip's rank. */
async function openEditor() {
  const opened = await openApp(run.browser, run.running);
  const { page } = opened;
  await page.getByRole("region", { name: "Recent projects" }).getByText("my first talk").click();
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  const { rank } = JSON.parse((await asked).postData());
  await saveState(page, "Saved");
  return { ...opened, rank };
}

const clipDocument = async (page, rank) => (await invoke(page, "clip_spec", { id: run.projectId, rank })).value;

/** Where the clip's last piece ends in the recording: its sequence entry's, else its last kept part's. */
const lastSourceEnd = (document) => document.sequence.at(-1)?.sourceEndMs ?? document.edit.segments.at(-1).source.end;

/** The clip's length: its pieces' end, else its kept parts end to end. */
const clipLength = (document) =>
  document.sequence.at(-1)?.timelineEndMs ??
  document.edit.segments.reduce((sum, { source }) => sum + source.end - source.start, 0);

test("typing where the last piece ends in the recording trims it by that much, and the engine keeps it", async () => {
  const { page, context, rank } = await openEditor();
  try {
    const opened = await clipDocument(page, rank);
    const frameMs = 1000 / opened.source.frameRate;
    const wantedEnd = lastSourceEnd(opened) - 2000;
    const timeline = page.getByRole("region", { name: "Timeline" });
    await timeline.getByRole("list", { name: "Video" }).getByRole("listitem").last().click();
    const timing = page.getByRole("group", { name: "Where it plays in its file" });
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
    assert.ok(Math.abs(clipLength(opened) - 2000 - clipLength(kept)) <= frameMs, "the clip is two seconds shorter");
  } finally {
    await context.close();
  }
});

test("a caption's start typed past the caption after it is refused with where that one starts", async () => {
  const { page, context, rank } = await openEditor();
  try {
    const { captions } = await clipDocument(page, rank);
    assert.ok(captions.phrases.length >= 2, "the talk gives at least two captions");
    const timeline = page.getByRole("region", { name: "Timeline" });
    await timeline.getByRole("list", { name: "Captions" }).getByRole("listitem").first().click();
    const start = page.getByRole("region", { name: "Caption 1" }).getByLabel("Starts at");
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
