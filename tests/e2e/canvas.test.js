// The clip editor's canvas tried as a user would: the recording on the stage
// with the caption of the moment, playing and pausing from the keyboard and
// the transport bar, and a recording this window cannot decode played from its proxy.
import assert from "node:assert/strict";
import { basename } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";
import { freshFolders, openApp, screenshot } from "./support/harness.js";
import { undecodableCopy } from "./support/media.js";
import { startClipProject, startProjectFromFile, stopClipProject } from "./support/clip-project.js";

const folders = await freshFolders();
const run = { running: undefined, browser: undefined, models: undefined };

before(
  async () => {
    let hard;
    const { page, context } = await startClipProject(folders, run, (video) => [(hard = undecodableCopy(video))]);
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Projects" }).click();
    await page.getByRole("button", { name: "New project" }).first().click();
    await page.getByRole("menuitem", { name: "Clip Generator" }).click();
    await startProjectFromFile(page, basename(hard), 300_000);
    await context.close();
  },
  { timeout: 800_000 },
);

after(() => stopClipProject(folders, run));

/** A fresh window with the first clip of the project open in the editor. */
async function openClip(project) {
  const opened = await openApp(run.browser, run.running);
  const { page } = opened;
  await page.getByRole("region", { name: "Recent projects" }).getByText(project).click();
  await page.getByRole("heading", { name: project }).waitFor();
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  await page.getByText("Saved", { exact: true }).waitFor({ timeout: 30_000 });
  // The deck has a picture to show.
  await page.waitForFunction(() => document.querySelector("[data-slot=deck]")?.readyState >= 2, null, { timeout: 30_000 });
  return opened;
}

/** The share of the stage's pixels, as a screenshot shows them, that are not black. */
async function litShare(page) {
  const png = await page.locator("[data-slot=stage]").screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const paint = canvas.getContext("2d");
    paint.drawImage(picture, 0, 0);
    const { data } = paint.getImageData(0, 0, picture.width, picture.height);
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 60) lit++;
    return lit / (data.length / 4);
  }, png.toString("base64"));
}

const transportTime = (page) => page.locator("[data-slot=transport-time]").innerText();
const secondsOf = (time) => {
  const [hours, minutes, seconds] = time.split(" / ")[0].split(":").map(Number);
  return hours * 3600 + minutes * 60 + seconds;
};
const meterReading = (page) => page.getByRole("meter", { name: "Level" }).getAttribute("aria-valuenow").then(Number);


test("an open clip shows its recording and caption, and Space plays and pauses it", async () => {
  const { page, context, failures } = await openClip("my first talk");
  try {
    assert.ok((await litShare(page)) > 0.5, "the stage shows the recording");
    await screenshot(page, "canvas-1-opened");

    const before = await transportTime(page);
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Pause" }).waitFor();
    // The caption of the moment shows on the stage while the voice plays.
    await page.locator("[data-slot=caption-block]").waitFor();
    assert.notEqual((await page.locator("[data-slot=caption-block]").innerText()).trim(), "");
    // The level is read while the voice plays.
    const readings = [];
    for (let i = 0; i < 10; i++) {
      await delay(200);
      readings.push(await meterReading(page));
    }
    await screenshot(page, "canvas-2-playing");
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Play" }).waitFor();
    const paused = await transportTime(page);
    const played = secondsOf(paused) - secondsOf(before);
    assert.ok(played >= 1, `two seconds of play moved the time from ${before} to ${paused}`);
    assert.ok(new Set(readings).size > 1 && Math.max(...readings) > -60, `the meter moved: ${readings}`);

    // Paused, the time holds.
    await delay(800);
    assert.equal(await transportTime(page), paused);
    await screenshot(page, "canvas-3-paused");

    // The button plays as Space does.
    await page.getByRole("button", { name: "Play" }).click();
    await delay(1000);
    await page.getByRole("button", { name: "Pause" }).click();
    assert.ok(secondsOf(await transportTime(page)) > secondsOf(paused));
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});

test("a recording the window cannot decode is played from its proxy", async () => {
  const { page, context, failures } = await openClip("hard to play");
  try {
    const playing = await page.locator("[data-slot=deck]").evaluate((video) => decodeURIComponent(video.currentSrc));
    assert.match(playing, /proxy\.mp4$/);
    assert.ok((await litShare(page)) > 0.5, "the stage shows the proxy's picture");
    await page.getByRole("button", { name: "Play" }).click();
    await delay(1500);
    await page.getByRole("button", { name: "Pause" }).click();
    assert.ok(secondsOf(await transportTime(page)) >= 1);
    await screenshot(page, "canvas-4-proxy");
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});
