// The clip editor's canvas tried as a user would: the recording on the stage
// with the caption of the moment, playing and pausing from the keyboard and
// the transport bar, a recording this window cannot decode played from its proxy,
// a dissolve drawn from both decks, and a picture laid over the clip moved by a drag.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { basename, join } from "node:path";
import { test } from "node:test";
import { setTimeout as delay } from "node:timers/promises";
import { invoke, screenshot } from "./support/harness.js";
import { undecodableCopy } from "./support/media.js";
import { litShare, stagePixels } from "./support/stage-pixels.js";
import { clipDocument as documentOf, clipProjectForFile, openClip as openClipEditor, startProjectFromFile } from "./support/clip-project.js";

let hard;
const run = await clipProjectForFile({
  moreFiles: (video) => [(hard = undecodableCopy(video))],
  // A second project, from the copy of the recording the window cannot decode.
  async prepare(page) {
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Projects" }).click();
    await page.getByRole("button", { name: "New project" }).first().click();
    await page.getByRole("menuitem", { name: "Clip Generator" }).click();
    await startProjectFromFile(page, basename(hard), 300_000);
  },
  timeout: 800_000,
});
const { folders } = run;

/** A fresh window with the first clip of the project open in the editor, and that clip's rank. */
async function openClip(project) {
  const opened = await openClipEditor(run, project);
  // The deck has a picture to show.
  await opened.page.waitForFunction(() => document.querySelector("[data-slot=deck]")?.readyState >= 2, null, { timeout: 30_000 });
  return opened;
}

const clipDocument = (page, rank) => documentOf(page, run, rank);

/** A change to the clip sent as another window would send it, against the revision it has now. */
async function changeClip(page, rank, change) {
  const { revision } = await clipDocument(page, rank);
  const made = await invoke(page, "edit_clip", {
    id: run.projectId,
    rank,
    change: { ...change, base_revision: revision, edited_at_ms: Date.now() },
  });
  assert.ok(made.ok, made.error);
}

/** The mean difference of two pictures of the stage, per colour channel (0 to 255). */
function difference(a, b) {
  assert.equal(a.data.length, b.data.length);
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    for (let c = 0; c < 3; c++) sum += Math.abs(a.data[i + c] - b.data[i + c]);
  }
  return sum / ((a.data.length / 4) * 3);
}

/** The stage's picture with only one deck drawn, whole, as that piece shows on its own. */
async function oneDeckAlone(page, slot) {
  const layers = page.locator("[data-slot=deck-layer]");
  const styles = await layers.evaluateAll((all, keep) =>
    all.map((layer) => {
      const was = layer.getAttribute("style");
      layer.style.opacity = "1";
      layer.style.visibility = layer.dataset.deck === String(keep) ? "visible" : "hidden";
      return was;
    }), slot);
  const pixels = await stagePixels(page);
  await layers.evaluateAll((all, was) => all.forEach((layer, index) => layer.setAttribute("style", was[index])), styles);
  return pixels;
}

/** A plain magenta picture to lay over the clip. */
function magentaPicture() {
  const file = join(folders.root, "magenta.png");
  const made = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=0xff00ff:s=320x180", "-frames:v", "1", `file:${file}`]);
  assert.equal(made.status, 0, String(made.stderr));
  return file;
}

/** Whether the stage's pixel at the fractions (x, y) of its size is magenta. */
function magentaAt({ width, height, data }, x, y) {
  const i = (Math.floor(y * height) * width + Math.floor(x * width)) * 4;
  return data[i] > 200 && data[i + 1] < 60 && data[i + 2] > 200;
}

const transportTime = (page) => page.locator("[data-slot=transport-time]").innerText();
const secondsOf = (time) => {
  const [hours, minutes, seconds] = time.split(" / ")[0].split(":").map(Number);
  return hours * 3600 + minutes * 60 + seconds;
};
const meterReading = (page) => page.getByRole("meter", { name: "Level" }).getAttribute("aria-valuenow").then(Number);


const playheadAt = (page) => page.getByRole("slider", { name: "Drag the playhead" }).getAttribute("aria-valuenow").then(Number);

test("an open clip shows its recording and caption in the clip's style, and Space plays and pauses it", async () => {
  const { page, context, failures, rank } = await openClip("my first talk");
  try {
    assert.ok(litShare(await stagePixels(page)) > 0.5, "the stage shows the recording");
    await screenshot(page, "canvas-1-opened");
    // The engine gives the project's clips the Spotlight style: upper case, black weight, the spoken word on a red block.
    assert.equal((await clipDocument(page, rank)).captions.style, "spotlight");

    const before = await transportTime(page);
    const playheadBefore = await playheadAt(page);
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Pause", exact: true }).waitFor();
    // The caption of the moment shows on the stage while the voice plays, its spoken word lit.
    const block = page.locator("[data-slot=caption-layer] [data-slot=caption-block]");
    await block.waitFor();
    assert.notEqual((await block.innerText()).trim(), "");
    // Read in the same frame as the lit word: the block is drawn anew as the caption moves on.
    const drawn = await (
      await page.waitForFunction(
        () => {
          const lit = [...document.querySelectorAll("[data-slot=caption-layer] [data-slot=caption-line] > *")].find(
            (word) => getComputedStyle(word).backgroundColor === "rgb(226, 36, 44)",
          );
          const element = lit?.closest("[data-slot=caption-block]");
          return element && { weight: getComputedStyle(element).fontWeight, text: element.innerText };
        },
        null,
        { timeout: 30_000 },
      )
    ).jsonValue();
    assert.equal(drawn.weight, "900");
    assert.equal(drawn.text, drawn.text.toUpperCase());
    // The level is read while the voice plays.
    const readings = [];
    for (let i = 0; i < 10; i++) {
      await delay(200);
      readings.push(await meterReading(page));
    }
    await screenshot(page, "canvas-2-playing");
    await page.keyboard.press("Space");
    await page.getByRole("button", { name: "Play", exact: true }).waitFor();
    const paused = await transportTime(page);
    const played = secondsOf(paused) - secondsOf(before);
    assert.ok(played >= 1, `two seconds of play moved the time from ${before} to ${paused}`);
    // The timeline's playhead moved with the transport's whole seconds.
    const moved = (await playheadAt(page)) - playheadBefore;
    assert.ok(moved >= 1000 && Math.abs(moved / 1000 - played) <= 1, `the playhead moved ${moved} ms, the time ${played} s`);
    assert.ok(new Set(readings).size > 1 && Math.max(...readings) > -60, `the meter moved: ${readings}`);

    // Paused, the time holds.
    await delay(800);
    assert.equal(await transportTime(page), paused);
    await screenshot(page, "canvas-3-paused");

    // The button plays as Space does.
    await page.getByRole("button", { name: "Play", exact: true }).click();
    await delay(1000);
    await page.getByRole("button", { name: "Pause", exact: true }).click();
    assert.ok(secondsOf(await transportTime(page)) > secondsOf(paused));
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});

test("a recording the window cannot decode is played from its proxy", async () => {
  const { page, context, failures } = await openClip("hard to play");
  try {
    const playing = await page.locator("[data-slot=deck]").first().evaluate((video) => decodeURIComponent(video.currentSrc));
    assert.match(playing, /proxy\.mp4$/);
    assert.ok(litShare(await stagePixels(page)) > 0.5, "the stage shows the proxy's picture");
    await page.getByRole("button", { name: "Play", exact: true }).click();
    await delay(1500);
    await page.getByRole("button", { name: "Pause", exact: true }).click();
    assert.ok(secondsOf(await transportTime(page)) >= 1);
    await screenshot(page, "canvas-4-proxy");
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});

test("a dissolve draws both pieces mixed, and a picture laid over the clip is moved by a drag and saved", async () => {
  // The clip made of its second half, then its first, the first dissolving in over a second; a picture over its start.
  const { page: setup, context: setupContext, rank } = await openClip("my first talk");
  const { source } = await clipDocument(setup, rank);
  const middle = Math.round((source.spanStartMs + source.spanEndMs) / 2);
  const piece = (start, end, transition) => ({
    media: null,
    source_start_ms: start,
    source_end_ms: end,
    audio: { kind: "linked" },
    transition,
    framing: { kind: "auto" },
  });
  await changeClip(setup, rank, {
    sequence: [piece(middle, source.spanEndMs, null), piece(source.spanStartMs, middle, { kind: "crossfade", ms: 1000 })],
  });
  // The picture is the project's own, as the Media panel's "Image" makes it.
  const picture = await invoke(setup, "import_media_file", { id: run.projectId, path: magentaPicture() });
  assert.ok(picture.ok, picture.error);
  const area = { x: 0.1, y: 0.3, width: 0.3, height: 0.2 };
  await changeClip(setup, rank, {
    overlays: [{ kind: "image", path: picture.value.path, start_ms: 0, end_ms: 2000, placement: "rect", area, opacity: 1 }],
  });
  const laid = await clipDocument(setup, rank);
  await setupContext.close();
  const [leaving, arriving] = laid.sequence;
  assert.ok(arriving.timelineStartMs < leaving.timelineEndMs, "the dissolve overlaps the two pieces");

  const { page, context, failures } = await openClip("my first talk");
  try {
    // The picture shows where it was laid.
    await page.waitForFunction(() => document.querySelector("[data-slot=media-overlay] img")?.naturalWidth > 0);
    assert.ok(magentaAt(await stagePixels(page), 0.25, 0.4), "the picture shows in its box");
    await screenshot(page, "canvas-5-picture-laid");
    // A triple click beside the stage selects what the page lets it; a browser paints a selected picture blue.
    const beside = await page.locator("[data-slot=stage]").boundingBox();
    await page.mouse.click(beside.x - 6, beside.y + beside.height / 2, { clickCount: 3 });
    assert.ok(magentaAt(await stagePixels(page), 0.25, 0.4), "the picture keeps its colours when the page is selected");

    // To the dissolve's start, the next edit point, then half its second on, a frame at a time.
    await page.keyboard.press("ArrowDown");
    const frames = Math.round((leaving.timelineEndMs - arriving.timelineStartMs) / 2 / (1000 / 25));
    for (let i = 0; i < frames; i++) await page.keyboard.press("ArrowRight");
    await page.waitForFunction(
      () => [...document.querySelectorAll("[data-slot=deck]")].every((deck) => deck.readyState >= 2 && !deck.seeking),
      null,
      { timeout: 30_000 },
    );
    const times = await page.locator("[data-slot=deck]").evaluateAll((decks) => decks.map((deck) => deck.currentTime * 1000));
    assert.ok(Math.abs(times[0] - times[1]) > 2000, `the decks hold the two pieces: ${times}`);
    const mixed = await stagePixels(page);
    const alone = [await oneDeckAlone(page, 0), await oneDeckAlone(page, 1)];
    await screenshot(page, "canvas-6-dissolve-middle");
    for (const own of alone) assert.ok(difference(mixed, own) > 1, `the mix differs from each piece: ${difference(mixed, own)}`);
    assert.ok(difference(alone[0], alone[1]) > 1, "the two pieces differ from each other");

    // Back to the start, where the picture shows: a drag moves it 0.2 of the stage across.
    await page.keyboard.press("Home");
    const stage = await page.locator("[data-slot=stage]").boundingBox();
    const from = { x: stage.x + (area.x + area.width / 2) * stage.width, y: stage.y + (area.y + area.height / 2) * stage.height };
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let step = 1; step <= 5; step++) await page.mouse.move(from.x + step * 0.04 * stage.width, from.y);
    await page.mouse.up();
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 30_000 });
    await screenshot(page, "canvas-7-picture-moved");
    const moved = (await clipDocument(page, rank)).overlays[0].area;
    assert.ok(Math.abs(moved.x - 0.3) < 0.005 && moved.y === area.y, `the picture moved across: ${JSON.stringify(moved)}`);
    const after = await stagePixels(page);
    assert.ok(magentaAt(after, 0.45, 0.4) && !magentaAt(after, 0.15, 0.4), "the stage shows the picture where it was moved");
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});
