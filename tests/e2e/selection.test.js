// The timeline's markers and In to Out range tried as a user would, on a clip the real
// engine made from a spoken video: a marker added with M, undone and redone with the keys,
// named in its dialog, kept through a reload, and the range between I and O exported.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { test } from "node:test";
import { screenshot } from "./support/harness.js";
import { probeMedia } from "./support/media.js";
import {
  clipDocument as documentOf,
  clipProjectForFile,
  openClipEditor as openEditor,
  openProjectWindow,
  saveState,
} from "./support/clip-project.js";

const run = await clipProjectForFile();

const projectPage = () => openProjectWindow(run);

const clipDocument = (page, rank) => documentOf(page, run, rank);

/** Moves the playhead through the toolbar's "Go to a moment". */
async function goTo(page, seconds) {
  await page.getByRole("button", { name: "Go to a moment" }).click();
  const field = page.getByRole("textbox", { name: "Go to timecode" });
  await field.fill(String(seconds));
  await field.press("Enter");
  await page.getByRole("button", { name: "Go to a moment" }).waitFor();
}

const markersRow = (page) => page.getByRole("list", { name: "Markers" });

test("M adds a marker at the playhead; Mod+Z takes it out, Mod+Shift+Z brings it back, and its dialog names it", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    const { source } = await clipDocument(page, rank);
    await goTo(page, 2);
    await page.keyboard.press("m");
    const marker = markersRow(page).getByRole("button", { name: "General marker" });
    await marker.waitFor();
    await page.getByRole("button", { name: "Undo adding a marker" }).waitFor();
    await screenshot(page, "selection-1-marker-added");

    await page.keyboard.press("Control+z");
    await marker.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Redo adding a marker" }).waitFor();
    await screenshot(page, "selection-2-marker-undone");
    await page.keyboard.press("Control+Shift+z");
    await marker.waitFor();
    await saveState(page, "Saved");
    const [stored] = (await clipDocument(page, rank)).markers;
    assert.ok(Math.abs(stored.atMs - 2000) <= 1000 / source.frameRate, `the marker sits at ${stored.atMs} ms`);

    await marker.dblclick();
    const dialog = page.getByRole("dialog", { name: "Marker" });
    await dialog.getByLabel("Name").fill("Where the hook lands");
    await dialog.getByLabel("Lasts (seconds)").fill("1.5");
    await screenshot(page, "selection-3-marker-dialog");
    await dialog.getByRole("button", { name: "Save" }).click();
    await markersRow(page).getByRole("button", { name: "Where the hook lands" }).waitFor();
    await saveState(page, "Saved");
    const [named] = (await clipDocument(page, rank)).markers;
    assert.equal(named.name, "Where the hook lands");
    assert.equal(named.durationMs, 1500);
    await screenshot(page, "selection-4-marker-named");
  } finally {
    await context.close();
  }
});

test("a marker added just before a reload is offered back, and taking it back saves it", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    const before = (await clipDocument(page, rank)).markers.length;
    await goTo(page, 5);
    await page.keyboard.press("m");
    await markersRow(page).getByRole("button", { name: "General marker" }).waitFor();
    // Well within the pause before the change is sent.
    // The page's address keeps the clip, so the reload opens its editor again.
    const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
    await page.reload();
    assert.equal(JSON.parse((await asked).postData()).rank, rank);
    await saveState(page, "Unsaved work found");
    await screenshot(page, "selection-5-recovery-offer");
    await page.getByRole("button", { name: "Take them back" }).click();
    await markersRow(page).getByRole("button", { name: "General marker" }).waitFor();
    await saveState(page, "Saved");
    await screenshot(page, "selection-6-marker-taken-back");
    assert.equal((await clipDocument(page, rank)).markers.length, before + 1);
  } finally {
    await context.close();
  }
});

test("I and O at two moments and Export Selected Clip as YouTube write that stretch at 1080", async () => {
  const { page, context } = await projectPage();
  try {
    const rank = await openEditor(page);
    const { source } = await clipDocument(page, rank);
    await goTo(page, 1);
    await page.keyboard.press("i");
    await goTo(page, 4);
    await page.keyboard.press("o");
    const bar = page.getByRole("group", { name: "Clip selection" });
    await bar.getByLabel("Start time").filter({ hasText: "00:00:01.000" }).waitFor();
    await bar.getByLabel("End time").filter({ hasText: "00:00:04.000" }).waitFor();
    await bar.getByLabel("Duration").filter({ hasText: "00:00:03.000" }).waitFor();

    await bar.getByRole("combobox", { name: "Export format" }).click();
    await page.getByRole("option", { name: "YouTube · MP4 · 1080p" }).click();
    await screenshot(page, "selection-7-range-and-format");

    const answered = page.waitForResponse((response) => response.url().endsWith("/ipc/export_clips"), { timeout: 300_000 });
    await page.getByRole("button", { name: "Export Selected Clip" }).click();
    await page.getByRole("button", { name: /^Exporting/ }).waitFor();
    await screenshot(page, "selection-8-exporting");
    const exported = await (await answered).json();
    await page.getByRole("button", { name: "Export Selected Clip" }).waitFor({ timeout: 60_000 });
    await screenshot(page, "selection-9-exported");

    const file = exported.clips[0].path;
    assert.ok(existsSync(file), `${file} was written`);
    const { ms, width, height } = probeMedia(file);
    assert.ok(Math.abs(ms - 3000) <= 1000 / source.frameRate, `the export lasts ${ms} ms`);
    assert.equal(Math.min(width, height), 1080);
  } finally {
    await context.close();
  }
});
