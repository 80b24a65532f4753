// The stage drawing the clip's layout plans, tried as a user would on a clip the
// real engine made from a spoken video: a layout chosen from the canvas bar's
// Layout menu is saved, framed again by the engine, and drawn on the stage where
// the plan puts the picture: blurred edges above and below, bars left black, and
// a layout of two panes filling both; and a recording whose size the clip's
// facts have lost, drawn at the video's own size.
import assert from "node:assert/strict";
import { readFile, rename } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";
import { freshFolders, invoke, openApp } from "./support/harness.js";
import { startClipProject, stopClipProject } from "./support/clip-project.js";
import { litShare, stagePixels } from "./support/stage-pixels.js";

const SHOTS = "/work/wt/shots/plans";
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

const saved = (page) => page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });

/** Chooses a layout from the canvas bar's Layout menu and waits until the engine has framed the clip again. */
/** Opens the project's first clip in the editor; answers its rank. */
async function openFirstClip(page) {
  await page.getByRole("region", { name: "Recent projects" }).getByText("my first talk").click();
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  const { rank } = JSON.parse((await asked).postData());
  await saved(page);
  return rank;
}

async function chooseLayout(page, label, rank, layout) {
  await page.locator("[data-slot=canvas-bar]").getByRole("button", { name: /^Layout:/ }).click();
  await page.getByRole("menuitem", { name: label }).click();
  // Until the engine has framed the clip again: with the layout asked for, or another in its place.
  const deadline = Date.now() + 90_000;
  for (;;) {
    const { frame } = (await invoke(page, "clip_spec", { id: run.projectId, rank })).value;
    if (frame.layout === layout || frame.fallback?.asked === layout) {
      await saved(page);
      return frame;
    }
    assert.ok(Date.now() < deadline, `the clip is framed ${layout} in time`);
    await delay(500);
  }
}

/** Waits until the live deck draws its plan the given way ("window" or "painted") and has a frame to show. */
async function drawn(page, way) {
  await page.waitForFunction(
    (way) => {
      const layer = [...document.querySelectorAll("[data-slot=deck-layer]")].find((each) => each.style.visibility === "visible");
      const deck = layer?.querySelector("[data-slot=deck]");
      return layer?.dataset.plan === way && deck?.readyState >= 2;
    },
    way,
    { timeout: 30_000 },
  );
  // A painted plan shows on the next animation frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

test("layouts chosen from the canvas bar are drawn where their plan puts the picture", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const rank = await openFirstClip(page);

    const blurred = await chooseLayout(page, "Whole frame, blurred edges", rank, "blurred_background");
    assert.equal(blurred.layout, "blurred_background");
    await drawn(page, "painted");
    const edges = await stagePixels(page, join(SHOTS, "layouts-1-blurred-edges.png"));
    // The recording is contained in the middle band; the blurred copy fills the bands above and below it.
    for (const [top, bottom] of [[0, 0.2], [0.4, 0.6], [0.8, 1]]) {
      assert.ok(litShare(edges, top, bottom) > 0.95, `rows ${top}–${bottom} show the picture`);
    }

    // The painted surface has the stage's own pixels while paused, a quarter of them when asked.
    const density = () =>
      page.locator("[data-slot=deck-layer] [data-slot=plan-canvas]").evaluate(
        (canvas) => canvas.width / Number.parseFloat(canvas.style.width) / window.devicePixelRatio,
      );
    assert.ok(Math.abs((await density()) - 1) < 0.01, "full while paused");
    await page.locator("[data-slot=stage]").click({ button: "right", position: { x: 20, y: 20 } });
    await page.getByRole("menuitem", { name: /Preview: quarter/ }).click();
    await page.waitForFunction(
      () => {
        const canvas = document.querySelector("[data-slot=deck-layer] [data-slot=plan-canvas]");
        return Math.abs(canvas.width / Number.parseFloat(canvas.style.width) / window.devicePixelRatio - 0.25) < 0.01;
      },
      null,
      { timeout: 10_000 },
    );
    await stagePixels(page, join(SHOTS, "layouts-1b-blurred-edges-quarter.png"));

    const bars = await chooseLayout(page, "Whole frame, bars", rank, "letterbox");
    assert.equal(bars.layout, "letterbox");
    await drawn(page, "window");
    const barred = await stagePixels(page, join(SHOTS, "layouts-2-bars.png"));
    // The captions sit at 0.72 of the height, over the bar below but clear of its foot.
    assert.ok(litShare(barred, 0, 0.3) < 0.05, "the bar above is black");
    assert.ok(litShare(barred, 0.4, 0.6) > 0.95, "the whole frame shows between the bars");
    assert.ok(litShare(barred, 0.88, 1) < 0.05, "the bar below is black");

    // The spoken video shows one face: the engine can give it a band of its own over the rest.
    const rows = await chooseLayout(page, "Gameplay", rank, "gameplay");
    assert.equal(rows.layout, "gameplay");
    assert.equal(rows.panes.length, 2);
    await drawn(page, "painted");
    const panes = await stagePixels(page, join(SHOTS, "layouts-3-gameplay.png"));
    assert.ok(litShare(panes, 0, 0.3) > 0.95, "the band above shows its pane");
    assert.ok(litShare(panes, 0.3, 1) > 0.95, "the rows below show their pane");
  } finally {
    await context.close();
  }
});

test("a recording whose size the clip's facts have lost is drawn at the video's own size", async () => {
  const record = JSON.parse(await readFile(join(folders.library, run.projectId, "project.json"), "utf8"));
  const facts = join(record.job.working_directory, "media.json");
  await rename(facts, `${facts}.lost`);
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const rank = await openFirstClip(page);
    const { source } = (await invoke(page, "clip_spec", { id: run.projectId, rank })).value;
    assert.deepEqual([source.width, source.height], [0, 0], "the clip does not know the recording's size");
    await page.waitForFunction(
      () => [...document.querySelectorAll("[data-slot=deck-layer]")].some((layer) => layer.style.visibility === "visible"),
      null,
      { timeout: 30_000 },
    );
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const pixels = await stagePixels(page, join(SHOTS, "layouts-4-size-unknown.png"));
    assert.ok(litShare(pixels) > 0.95, "the stage shows the recording");
  } finally {
    await context.close();
    await rename(`${facts}.lost`, facts);
  }
});
