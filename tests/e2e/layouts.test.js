// The stage drawing the clip's layout plans, tried as a user would on a clip the
// real engine made from a spoken video: a layout chosen from the canvas bar's
// Layout menu is saved, framed again by the engine, and drawn on the stage where
// the plan puts the picture: blurred edges above and below, bars left black.
// Panes and a video below, as the engine writes them into the clip, fill their
// cells; a recording whose size the clip's facts have lost is drawn at the
// video's own size.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readFile, rename, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";
import { invoke, openApp, shotPath } from "./support/harness.js";
import { clipProjectForFile, openClipEditor, openProjectPage, saveState } from "./support/clip-project.js";
import { litShare, stagePixels } from "./support/stage-pixels.js";

const run = await clipProjectForFile();
const { folders } = run;

const saved = (page) => saveState(page, "Saved", 60_000);

/** Opens the project's first clip in the editor; answers its rank. */
async function openFirstClip(page) {
  await openProjectPage(page);
  return openClipEditor(page);
}

/** Chooses a layout from the canvas bar's Layout menu and waits until the engine has framed the clip again. */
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
    const edges = await stagePixels(page, shotPath("layouts-1-blurred-edges"));
    // The recording is contained in the middle band; the blurred copy fills the bands above and below it.
    for (const [top, bottom] of [[0, 0.2], [0.4, 0.6], [0.8, 1]]) {
      assert.ok(litShare(edges, top, bottom) > 0.8, `rows ${top}–${bottom} show the picture`);
    }

    // The painted surface has the stage's own pixels while paused, a quarter of them when asked.
    const density = () =>
      page.locator("[data-slot=deck-layer] [data-slot=plan-canvas]").evaluate(
        (canvas) => canvas.width / Number.parseFloat(canvas.style.width) / window.devicePixelRatio,
      );
    assert.ok(Math.abs((await density()) - 1) < 0.01, "full while paused");
    await page.locator("[data-slot=canvas-bar]").getByRole("button", { name: "More actions", exact: true }).click();
    await page.getByRole("menuitem", { name: /Preview: quarter/ }).click();
    await page.waitForFunction(
      () => {
        const canvas = document.querySelector("[data-slot=deck-layer] [data-slot=plan-canvas]");
        return Math.abs(canvas.width / Number.parseFloat(canvas.style.width) / window.devicePixelRatio - 0.25) < 0.01;
      },
      null,
      { timeout: 30_000 },
    );
    await stagePixels(page, shotPath("layouts-1b-blurred-edges-quarter"));

    const bars = await chooseLayout(page, "Whole frame, bars", rank, "letterbox");
    assert.equal(bars.layout, "letterbox");
    await drawn(page, "window");
    const barred = await stagePixels(page, shotPath("layouts-2-bars"));
    // The captions sit at 0.72 of the height, over the bar below but clear of its foot.
    assert.ok(litShare(barred, 0, 0.3) < 0.05, "the bar above is black");
    assert.ok(litShare(barred, 0.4, 0.6) > 0.8, "the whole frame shows between the bars");
    assert.ok(litShare(barred, 0.88, 1) < 0.05, "the bar below is black");

  } finally {
    await context.close();
  }
});

/** The clip's spec document as the engine keeps it: its path and content. */
async function clipSpecFile(rank) {
  const record = JSON.parse(await readFile(join(folders.library, run.projectId, "project.json"), "utf8"));
  const path = record.clips.find((clip) => clip.rank === rank).spec_path;
  return { path, spec: JSON.parse(await readFile(path, "utf8")) };
}

/** A plain red video of two seconds, to play below the panes. */
function redVideo() {
  const file = join(folders.root, "red below.mp4");
  const made = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=0xff0000:s=320x240:r=25", "-t", "2", "-pix_fmt", "yuv420p", `file:${file}`]);
  assert.equal(made.status, 0, String(made.stderr));
  return file;
}

/** The share of the pixels in a band of rows that are red. */
function redShare({ width, height, data }, top, bottom) {
  let red = 0;
  const [first, last] = [Math.floor(top * height), Math.ceil(bottom * height)];
  for (let i = first * width * 4; i < last * width * 4; i += 4) if (data[i] > 200 && data[i + 1] < 60 && data[i + 2] < 60) red++;
  return red / ((last - first) * width);
}

test("panes and a video below, as the engine writes them, are drawn in their cells", async () => {
  const first = await openApp(run.browser, run.running);
  const rank = await openFirstClip(first.page);
  // The video below is one of the project's files, as choosing it in the Framing panel makes it.
  const imported = await invoke(first.page, "import_media_file", { id: run.projectId, path: redVideo() });
  assert.ok(imported.ok, imported.error);
  await first.context.close();
  const { path, spec } = await clipSpecFile(rank);
  const kept = JSON.stringify(spec);
  /** The stage of the clip opened afresh, once the engine's file holds `reframe` and `filler`. */
  const stageWith = async (reframe, filler, name) => {
    await writeFile(path, JSON.stringify({ ...spec, frame: { ...spec.frame, reframe: { ...spec.frame.reframe, ...reframe }, filler } }));
    const { page, context } = await openApp(run.browser, run.running);
    try {
      await openFirstClip(page);
      await drawn(page, "painted");
      if (filler) await page.waitForFunction(() => document.querySelector("[data-slot=filler]")?.readyState >= 2, null, { timeout: 30_000 });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      return await stagePixels(page, shotPath(name));
    } finally {
      await context.close();
    }
  };
  try {
    // Gameplay: the band above shows one crop of the picture, the game below another.
    const panes = await stageWith(
      {
        layout: "gameplay",
        panes: [
          { cell: { x: 0, y: 0, width: 1, height: 0.3 }, keyframes: [{ time: 0, crop: { x: 0.1, y: 0.1, width: 0.8, height: 0.4 }, punch: 1 }] },
          { cell: { x: 0, y: 0.3, width: 1, height: 0.7 }, keyframes: [{ time: 0, crop: { x: 0.27, y: 0, width: 0.45, height: 1 }, punch: 1 }] },
        ],
      },
      null,
      "layouts-3-gameplay-panes",
    );
    assert.ok(litShare(panes, 0, 0.29) > 0.8, "the band above shows its pane");
    assert.ok(litShare(panes, 0.31, 1) > 0.8, "the rows below show their pane");

    // A pane each, with a red video below the recording's pane.
    const below = await stageWith({ layout: "split_screen", panes: [] }, { path: imported.value.path, from_ms: 500 }, "layouts-5-video-below");
    assert.ok(redShare(below, 0, 0.48) < 0.05, "the recording keeps the top half");
    assert.ok(litShare(below, 0, 0.48) > 0.8, "the top half shows the recording");
    // The captions sit at 0.72 of the height, over the video below.
    assert.ok(redShare(below, 0.52, 0.65) > 0.95, "the video below covers the bottom half");
    assert.ok(redShare(below, 0.85, 1) > 0.95, "the video below reaches the foot of the frame");
  } finally {
    await writeFile(path, kept);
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
    const pixels = await stagePixels(page, shotPath("layouts-4-size-unknown"));
    // Whatever the layout, the middle of the frame shows the recording.
    assert.ok(litShare(pixels, 0.4, 0.6) > 0.8, "the stage shows the recording");
  } finally {
    await context.close();
    await rename(`${facts}.lost`, facts);
  }
});
