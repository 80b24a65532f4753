// The editor's commands tried as a user would, on a clip the real engine made from
// a spoken video: the palette reframes and renders it, the shortcuts dialog keeps a
// new binding and refuses taken and reserved keys, the Properties panel changes a
// piece's speed, which the clip's card then shows as its length, the Markers panel
// turns a named marker into a chapter, and a trimmed clip renders to its new length
// with the caption look it was given.
import assert from "node:assert/strict";
import { stat } from "node:fs/promises";
import { test } from "node:test";
import { openApp, screenshot } from "./support/harness.js";
import { grabFrame, probeMedia } from "./support/media.js";
import {
  changeSaved as waitForChangeSaved,
  clipDocument as documentOf,
  clipLengthMs,
  clipProjectForFile,
  dragClipEndEarlier,
  openClipEditor,
  openProjectPage,
  saveState,
} from "./support/clip-project.js";

const run = await clipProjectForFile();
const opened = { page: undefined, context: undefined, rank: undefined };

const shot = (name) => screenshot(opened.page, `commands-${name}`);
const clipDocument = () => documentOf(opened.page, run, opened.rank);
const saved = () => saveState(opened.page, "Saved");

const changeSaved = () => waitForChangeSaved(opened.page);

/** Opens the first clip's editor in the window the tests share, and notes the clip's rank. */
async function openEditor() {
  await openProjectPage(opened.page);
  opened.rank = await openClipEditor(opened.page);
}

/** Runs a command by its label from the palette. */
async function fromPalette(label) {
  const { page } = opened;
  await page.keyboard.press("Control+Shift+P");
  const search = page.getByRole("combobox", { name: "Search commands" });
  await search.fill(label);
  await page.getByRole("listbox", { name: "Commands" }).getByText(label, { exact: true }).first().waitFor();
  await search.press("Enter");
}

/** The file an `asset://localhost/` address names. */
const assetPath = (address) => decodeURIComponent(new URL(address).pathname);

/**
 * Renders the clip, started by `start()`, with its progress showing, and answers the file
 * the render wrote and the clip's document after it.
 */
async function renderClip(name, start) {
  const { page } = opened;
  const started = Date.now();
  await start();
  await page.getByText(/^Rendering \d+%$/).waitFor({ timeout: 60_000 });
  await shot(`${name}-rendering`);
  await page.getByRole("button", { name: "Render", exact: true }).waitFor({ timeout: 300_000 });
  const rendered = await clipDocument();
  assert.equal(rendered.render.needsRender, false);
  const file = assetPath(rendered.render.url);
  assert.ok((await stat(file)).mtimeMs >= started - 1000, `${file} was not written by the render`);
  return { file, rendered };
}

test("the palette fits every piece to the frame, which saves, and renders the clip to a file of its length", async () => {
  Object.assign(opened, await openApp(run.browser, run.running));
  await openEditor();
  const { page } = opened;

  await page.keyboard.press("Control+A");
  await page.keyboard.press("Control+Shift+P");
  await page.getByRole("combobox", { name: "Search commands" }).fill("Fit to frame");
  await shot("1-palette-fit");
  await page.keyboard.press("Escape");
  await fromPalette("Fit to frame");
  await changeSaved();
  const banner = page.getByText(/The clip on disk is the one from before these changes/);
  await banner.waitFor({ timeout: 30_000 });
  await shot("2-fitted-saved");
  const fitted = await clipDocument();
  assert.ok(fitted.sequence.length > 0);
  assert.ok(
    fitted.sequence.every((piece) => piece.framing.kind === "fit"),
    JSON.stringify(fitted.sequence.map((piece) => piece.framing)),
  );

  const { file, rendered } = await renderClip("3", () => fromPalette("Render"));
  await banner.waitFor({ state: "detached", timeout: 30_000 });
  await shot("4-rendered");
  const frameMs = 1000 / rendered.source.frameRate;
  const length = clipLengthMs(rendered);
  const probed = probeMedia(file).ms;
  assert.ok(Math.abs(probed - length) <= frameMs, `the file lasts ${probed} ms, the clip ${length} ms`);
});

test("the shortcuts dialog refuses a taken key and a reserved one, and keeps a new binding after a reload", async () => {
  const { page } = opened;
  await page.keyboard.press("Shift+Slash");
  const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  await dialog.waitFor();
  await dialog.getByRole("textbox", { name: "Search shortcuts" }).fill("Go to In");
  const press = async (chord) => {
    await dialog.getByRole("button", { name: "Add a shortcut to Go to In" }).click();
    await dialog.getByRole("textbox", { name: "Press the keys for Go to In" }).press(chord);
  };

  await press("k");
  await dialog.getByText("K already runs Pause.").waitFor();
  await shot("5-k-taken");
  await dialog.getByRole("button", { name: "Keep it there" }).click();

  await press("Control+t");
  await dialog.getByText("The browser keeps Ctrl+T for itself. Try another.").waitFor();
  await shot("6-ctrl-t-reserved");
  await dialog.getByRole("textbox", { name: "Press the keys for Go to In" }).press("Escape");

  await press("Shift+KeyG");
  await dialog.getByRole("button", { name: "Remove Shift+G from Go to In" }).waitFor();
  await page.keyboard.press("Escape");

  // The page's address keeps the clip, so the reload opens its editor again.
  await page.reload();
  await saved();
  await page.keyboard.press("Shift+Slash");
  await dialog.getByRole("textbox", { name: "Search shortcuts" }).fill("Go to In");
  await dialog.getByRole("button", { name: "Remove Shift+G from Go to In" }).waitFor();
  assert.equal(await dialog.getByRole("button", { name: "Remove K from Go to In" }).count(), 0);
  await shot("7-kept-after-reload");
  await page.keyboard.press("Escape");
});

test("the Properties panel of a piece changes its speed, which saves and becomes the length on the clip's card", async () => {
  const { page } = opened;
  const pieces = (await clipDocument()).sequence;
  assert.equal(pieces.length, 1, "the clip is one piece, so selecting everything selects it");
  // On a wide window a selection made while no tool is open opens Properties by itself.
  await page.keyboard.press("Control+A");
  const panel = page.getByRole("region", { name: "Tool panel" });
  const speed = panel.getByRole("combobox", { name: "Speed" });
  await speed.selectOption({ label: "1.5×" });
  await changeSaved();
  await shot("8-speed");
  const faster = await clipDocument();
  assert.equal(faster.sequence[0].speed, 1.5);
  const { sourceStartMs, sourceEndMs } = faster.sequence[0];
  assert.ok(Math.abs(clipLengthMs(faster) - (sourceEndMs - sourceStartMs) / 1.5) <= 1);

  // The project's card, in a window of its own, says how long the clip now plays.
  const cards = await openApp(run.browser, run.running);
  try {
    await openProjectPage(cards.page);
    const timesLine = cards.page.locator(`#clip-${opened.rank}`).getByText(/ – .* · \d+:\d\d$/);
    await timesLine.scrollIntoViewIfNeeded();
    const times = await timesLine.textContent();
    const [minutes, seconds] = times.split(" · ")[1].split(":").map(Number);
    const playedMs = clipLengthMs(faster);
    assert.ok(Math.abs((minutes * 60 + seconds) * 1000 - playedMs) <= 500, `the card says ${times} of a clip of ${playedMs} ms`);
    await screenshot(cards.page, "commands-8-speed-card");
  } finally {
    await cards.context.close();
  }
});

test("a marker named in the Markers panel shows in its chapters, and the name is saved", async () => {
  const { page } = opened;
  await page.getByRole("region", { name: "Canvas" }).click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Home");
  await page.keyboard.press("m");
  // Properties, open since the piece was selected, show the new marker.
  const panel = page.getByRole("region", { name: "Tool panel" });
  await panel.getByRole("textbox", { name: "A note" }).waitFor();
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Markers", exact: true }).click();
  const chapters = panel.getByRole("list", { name: "Chapters" });
  await chapters.getByText("0:00 General", { exact: true }).waitFor();
  const name = panel.getByRole("textbox", { name: "Name of the marker at 0:00" });
  await name.fill("The opening");
  await name.press("Enter");
  await chapters.getByText("0:00 The opening", { exact: true }).waitFor();
  await changeSaved();
  await shot("9-chapters");
  const [marker] = (await clipDocument()).markers;
  assert.equal(marker.name, "The opening");
});

/** The mean difference per channel of two frames, over the rows from `top` to `bottom` (fractions of the height). */
function bandDifference(a, b, top, bottom) {
  const row = a.width * 3;
  const [from, to] = [Math.floor(top * a.height) * row, Math.floor(bottom * a.height) * row];
  let sum = 0;
  for (let i = from; i < to; i++) sum += Math.abs(a.data[i] - b.data[i]);
  return sum / (to - from);
}

test("a clip trimmed on the timeline renders to its new length, and a new caption look changes the rendered caption", async () => {
  const { page } = opened;
  const { source } = await clipDocument();
  const frameMs = 1000 / source.frameRate;
  const before = await dragClipEndEarlier(page, 2000, source.frameRate);
  await changeSaved();
  await shot("10-trimmed");

  const trimmed = await renderClip("11", () => page.getByRole("button", { name: "Render", exact: true }).click());
  const length = clipLengthMs(trimmed.rendered);
  assert.ok(Math.abs(length - (before - 2000)) <= frameMs, `the clip lasts ${length} ms after trimming ${before} ms by 2 s`);
  const probed = probeMedia(trimmed.file).ms;
  assert.ok(Math.abs(probed - length) <= frameMs, `the file lasts ${probed} ms, the trimmed clip ${length} ms`);

  // The middle of a caption shown well inside the trimmed clip.
  const phrase = trimmed.rendered.captions.phrases
    .map((phrase) => phrase.words.filter((word) => !word.hidden))
    .find((shown) => shown.length > 1 && shown.at(-1).range.end < length - 500);
  assert.ok(phrase, "the trimmed clip shows a caption of more than one word");
  const captionMs = (phrase[0].range.start + phrase.at(-1).range.end) / 2;
  const plain = grabFrame(trimmed.file, captionMs);

  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Captions", exact: true }).click();
  const panel = page.getByRole("region", { name: "Tool panel" });
  await panel.getByRole("button", { name: "Karaoke", exact: true }).click();
  await panel.getByRole("tab", { name: "Effects" }).click();
  const outline = panel.getByRole("switch", { name: "Outline", exact: true });
  if ((await outline.getAttribute("aria-checked")) !== "true") await outline.click();
  await panel.getByLabel("Outline colour").fill("#ff2d55");
  await changeSaved();
  await shot("12-restyled");

  const restyled = await renderClip("13", () => page.getByRole("button", { name: "Render", exact: true }).click());
  assert.equal(restyled.rendered.captions.style, "karaoke");
  const styled = grabFrame(restyled.file, captionMs);
  assert.deepEqual([styled.width, styled.height], [plain.width, plain.height]);
  // The caption sits at its placement; the top of the frame shows the same picture in both.
  const placement = restyled.rendered.captions.placement ?? 0.72;
  const captionBand = bandDifference(plain, styled, placement - 0.08, placement + 0.08);
  const topBand = bandDifference(plain, styled, 0, 0.15);
  assert.ok(captionBand > 4 && captionBand > 4 * topBand, `the caption's band changed by ${captionBand}, the top by ${topBand}`);
});
