// The media library as a new user meets it: imports of each kind, folders,
// favourites, previews, removals, files gone from disk, and bad input.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdir, rm, stat, writeFile } from "node:fs/promises";
import { join } from "node:path";
import test from "node:test";
import { freshFolders, launchBrowser, openApp, screenshot, startProgram, stopRun } from "./support/harness.js";
import { makeVideo } from "./support/media.js";

const REFUSED = "the site refused this project: ";
const NOT_A_VIDEO = "This file can't be read as a video. It may be damaged, or not a video at all.";
const MOVED = "This file was moved or removed. Import it again from its current location.";

function ffmpeg(...args) {
  const run = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", ...args], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`ffmpeg failed: ${run.stderr}`);
}

/** A 20 s video, a picture and a sound, as a user would have them lying about. */
function makeMedia(folder) {
  const video = join(folder, "beach walk.mp4");
  ffmpeg("-f", "lavfi", "-i", "testsrc2=s=640x360:r=25", "-f", "lavfi", "-i", "sine=f=440", "-t", "20",
         "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", `file:${video}`);
  const picture = join(folder, "poster.png");
  ffmpeg("-f", "lavfi", "-i", "color=c=orange:s=320x240", "-frames:v", "1", "-f", "image2", "-c:v", "png", `file:${picture}`);
  const sound = join(folder, "final mix.wav");
  ffmpeg("-f", "lavfi", "-i", "sine=f=220", "-t", "5", `file:${sound}`);
  return { video, picture, sound };
}

const toast = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text }).first();
const cards = (page) => page.getByTestId("media-item");
const card = (page, name) => cards(page).filter({ has: page.getByRole("button", { name: `Open ${name}`, exact: true }) });
const place = (page, name) => page.getByRole("region", { name: "Folders" }).getByRole("button", { name, exact: true });

async function names(page) {
  return cards(page).evaluateAll((found) => found.map((item) => item.querySelector("button[title]").title).sort());
}

async function waitForNames(page, expected) {
  const wanted = [...expected].sort();
  // However long a loaded machine takes to list them.
  for (const giveUp = Date.now() + 60_000; Date.now() < giveUp; ) {
    if (JSON.stringify(await names(page)) === JSON.stringify(wanted)) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(await names(page), wanted);
}

async function goToMedia(page) {
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Media" }).click();
  await page.getByRole("heading", { name: "Media", level: 1 }).waitFor();
}

async function importFile(page) {
  await page.getByRole("button", { name: "Import local media" }).click();
}

async function preview(page, name) {
  await page.getByRole("button", { name: `Open ${name}`, exact: true }).click();
  return page.getByRole("dialog", { name });
}

test("a new user files, finds, previews and removes media in the library", async () => {
  const folders = await freshFolders();
  const media = makeMedia(folders.root);
  const words = join(folders.root, "clip.mp4");
  await writeFile(words, "this is text with a video's name\n");
  const long = join(folders.root, `${"a".repeat(246)}.png`);
  ffmpeg("-i", `file:${media.picture}`, `file:${long}`);
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [media.video, media.picture, media.sound, words, long] }));
  const running = await startProgram(folders, { QUESK_DIALOG_ANSWERS: answers });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);
    await goToMedia(page);
    await page.getByText("Nothing in your library yet").waitFor();
    await screenshot(page, "media-1-empty");

    // Three imports: each kind shows its size, and the timed ones their length.
    for (const name of ["beach walk.mp4", "poster.png", "final mix.wav"]) {
      await importFile(page);
      await card(page, name).waitFor();
    }
    await waitForNames(page, ["beach walk.mp4", "final mix.wav", "poster.png"]);
    const video = card(page, "beach walk.mp4");
    assert.equal(await video.getByText("0:20").count(), 1);
    assert.ok(await video.getByLabel("video").isVisible());
    assert.ok(await card(page, "poster.png").getByLabel("image").isVisible());
    assert.ok(await card(page, "final mix.wav").getByLabel("audio").isVisible());
    assert.equal(await card(page, "final mix.wav").getByText("0:05").count(), 1);
    const wavSize = (await stat(media.sound)).size;
    assert.match(await card(page, "final mix.wav").innerText(), new RegExp(`${(wavSize / 1024).toFixed(1)} KB`));
    await screenshot(page, "media-2-grid");
    await page.getByRole("button", { name: "Show media as a list" }).click();
    await screenshot(page, "media-3-list");
    await page.getByRole("button", { name: "Show media as a grid" }).click();

    const search = page.getByRole("searchbox", { name: "Search your library" });
    await search.fill("MIX");
    await waitForNames(page, ["final mix.wav"]);
    await search.fill("");
    await waitForNames(page, ["beach walk.mp4", "final mix.wav", "poster.png"]);

    // A folder holds what is moved into it; a second of the same name in other capitals is refused.
    await page.getByRole("button", { name: "New folder" }).click();
    let dialog = page.getByRole("dialog", { name: "Create folder" });
    await dialog.getByLabel("Folder name").fill("B-roll");
    await dialog.getByRole("button", { name: "Save folder" }).click();
    await place(page, "B-roll").waitFor();
    await video.getByRole("button", { name: "Actions for beach walk.mp4" }).click();
    await page.getByRole("menuitem", { name: "Move to folder" }).click();
    dialog = page.getByRole("dialog", { name: "Move to folder" });
    await dialog.getByRole("combobox", { name: "Destination folder" }).click();
    await page.getByRole("option", { name: "B-roll" }).click();
    await screenshot(page, "media-4-move-dialog");
    await dialog.getByRole("button", { name: "Move media" }).click();
    await dialog.waitFor({ state: "detached" });
    await place(page, "B-roll").click();
    await waitForNames(page, ["beach walk.mp4"]);
    await page.getByRole("button", { name: "Rename folder" }).click();
    dialog = page.getByRole("dialog", { name: "Rename folder" });
    assert.equal(await dialog.getByLabel("Folder name").inputValue(), "B-roll");
    await dialog.getByLabel("Folder name").fill("Beach B-roll");
    await dialog.getByRole("button", { name: "Save folder" }).click();
    await place(page, "Beach B-roll").waitFor();

    await page.getByRole("button", { name: "New folder" }).click();
    dialog = page.getByRole("dialog", { name: "Create folder" });
    await dialog.getByLabel("Folder name").fill("beach b-roll");
    await dialog.getByRole("button", { name: "Save folder" }).click();
    await dialog.getByText(`${REFUSED}A folder with that name already exists.`).waitFor();
    await screenshot(page, "media-5-folder-error");
    assert.ok(await dialog.isVisible());
    // A name can be no longer than the store keeps.
    await dialog.getByLabel("Folder name").fill("");
    await dialog.getByLabel("Folder name").pressSequentially("x".repeat(121));
    assert.equal((await dialog.getByLabel("Folder name").inputValue()).length, 120);
    await dialog.getByRole("button", { name: "Cancel" }).click();

    // Favourites, and previews of a picture and a video.
    await place(page, "All media").click();
    await card(page, "poster.png").getByRole("button", { name: "Add poster.png to favourites" }).click();
    await card(page, "poster.png").getByRole("button", { name: "Remove poster.png from favourites" }).waitFor();
    await page.getByRole("tab", { name: "Favourites" }).click();
    await waitForNames(page, ["poster.png"]);
    await page.getByRole("tab", { name: "All media" }).click();
    await waitForNames(page, ["beach walk.mp4", "final mix.wav", "poster.png"]);

    dialog = await preview(page, "poster.png");
    await dialog.getByText("Image preview").waitFor();
    await page.waitForFunction(() => document.querySelector("[role=dialog] img")?.naturalWidth === 320);
    await screenshot(page, "media-6-image-preview");
    await page.keyboard.press("Escape");
    dialog = await preview(page, "beach walk.mp4");
    await dialog.getByText("Media playback").waitFor();
    await page.waitForFunction(() => (document.querySelector("[role=dialog] video")?.readyState ?? 0) >= 1);
    assert.equal(Math.round(await dialog.locator("video").evaluate((player) => player.duration)), 20);
    await screenshot(page, "media-7-video-preview");
    await page.keyboard.press("Escape");

    // Deleting the folder keeps its video in the library.
    await place(page, "Beach B-roll").click();
    await waitForNames(page, ["beach walk.mp4"]);
    await page.getByRole("button", { name: "Delete folder" }).click();
    dialog = page.getByRole("dialog", { name: "Delete “Beach B-roll”?" });
    await dialog.getByRole("button", { name: "Delete folder" }).click();
    await place(page, "Beach B-roll").waitFor({ state: "detached" });
    assert.equal(await place(page, "All media").getAttribute("aria-pressed"), "true");
    await waitForNames(page, ["beach walk.mp4", "final mix.wav", "poster.png"]);

    // Removing an entry leaves its file.
    await card(page, "poster.png").getByRole("button", { name: "Actions for poster.png" }).click();
    await page.getByRole("menuitem", { name: "Remove from Media" }).click();
    await page.getByRole("dialog", { name: "Remove “poster.png” from Media?" }).getByRole("button", { name: "Remove" }).click();
    await waitForNames(page, ["beach walk.mp4", "final mix.wav"]);
    assert.ok((await stat(media.picture)).isFile());

    // A file deleted on disk cannot be previewed.
    await rm(media.sound);
    dialog = await preview(page, "final mix.wav");
    await dialog.getByText(MOVED).waitFor();
    await page.keyboard.press("Escape");

    // Bad input: text posing as a video, and a very long name.
    await importFile(page);
    await toast(page, NOT_A_VIDEO).waitFor();
    await waitForNames(page, ["beach walk.mp4", "final mix.wav"]);
    await importFile(page);
    const longName = `${"a".repeat(246)}.png`;
    await card(page, longName).waitFor();
    const title = card(page, longName).locator(`button[title="${longName}"]`);
    const [shown, room] = await title.evaluate((button) => [button.scrollWidth, button.clientWidth]);
    assert.ok(shown > room, "the long name is cut short");

    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, folders });
  }
});

test("imported videos and pictures show a frame, and a video the page cannot play previews from its proxy", async () => {
  const folders = await freshFolders();
  const media = makeMedia(folders.root);
  const avi = join(folders.root, "old camera.avi");
  ffmpeg("-i", `file:${media.video}`, "-t", "6", "-c:v", "mpeg4", "-c:a", "mp3", `file:${avi}`);
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [avi, media.picture, media.sound] }));
  const running = await startProgram(folders, { QUESK_DIALOG_ANSWERS: answers });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);
    await goToMedia(page);
    for (const name of ["old camera.avi", "poster.png", "final mix.wav"]) {
      await importFile(page);
      await card(page, name).waitFor();
    }
    // A frame from the sheet of the video, and the picture's own thumbnail, each drawn.
    for (const name of ["old camera.avi", "poster.png"]) {
      await card(page, name).locator("img").waitFor();
      await page.waitForFunction(
        (wanted) =>
          [...document.querySelectorAll("[data-testid=media-item]")]
            .find((item) => item.querySelector(`button[title="${wanted}"]`))
            ?.querySelector("img")?.naturalWidth > 0,
        name,
        { timeout: 30_000 },
      );
    }
    assert.equal(await card(page, "final mix.wav").locator("img").count(), 0);
    await screenshot(page, "media-10-thumbnails");

    const dialog = await preview(page, "old camera.avi");
    await page.waitForFunction(() => (document.querySelector("[role=dialog] video")?.readyState ?? 0) >= 1, null, {
      timeout: 30_000,
    });
    const source = decodeURIComponent(await dialog.locator("video").evaluate((player) => player.currentSrc));
    assert.match(source, /proxy\.mp4$/);
    assert.equal(Math.round(await dialog.locator("video").evaluate((player) => player.duration)), 6);
    assert.equal(await dialog.getByText(/could not be opened/).count(), 0);
    await screenshot(page, "media-11-avi-preview");
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, folders });
  }
});

test("a project started from a library video runs to clips and is then a folder of Media", async () => {
  const folders = await freshFolders();
  const video = makeVideo(folders.root);
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [video] }));
  const running = await startProgram(folders, { QUESK_DIALOG_ANSWERS: answers });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);
    await goToMedia(page);
    await importFile(page);
    await card(page, "my first talk.mp4").waitFor();

    await page.getByRole("button", { name: "New project" }).first().click();
    await page.getByRole("menuitem", { name: "Clip Generator" }).click();
    await page.getByRole("button", { name: /Import from media/ }).click();
    // The library's list shows the video's frame, as the Media screen does.
    await page.waitForFunction(
      () => [...document.querySelectorAll("button[title='my first talk.mp4'] img")].some((img) => img.naturalWidth > 0),
      null,
      { timeout: 30_000 },
    );
    await page.getByRole("button", { name: /my first talk\.mp4/ }).first().click();
    await page.getByRole("button", { name: "Selected video" }).waitFor();
    assert.equal(await page.getByPlaceholder("Project name").inputValue(), "my first talk");
    await screenshot(page, "media-8-new-project-from-library");
    await page.getByRole("button", { name: "Start processing" }).click();
    await page.getByRole("heading", { name: "my first talk" }).waitFor();
    await page.getByRole("button", { name: "Would post" }).first().waitFor({ timeout: 240_000 });

    // The project is a fixed folder of Media, holding its clips.
    await goToMedia(page);
    await place(page, "my first talk").click();
    await page.getByRole("tab", { name: "Favourites" }).waitFor({ state: "detached" });
    const clip = cards(page).first();
    await clip.waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll("[data-testid=media-item] img")].some((img) => img.naturalWidth > 0));
    await screenshot(page, "media-9-project-folder");
    await clip.getByRole("button", { name: /^Actions for / }).click();
    await page.getByRole("menuitem", { name: "Open its project" }).click();
    await page.getByRole("heading", { name: "my first talk" }).waitFor();
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, folders });
  }
});

test("a file dropped in a browser leads to the page's own chooser, where three files chosen at once are all imported", async () => {
  const folders = await freshFolders();
  // No prepared answers: the page in the browser shows its own chooser.
  const home = join(folders.root, "home");
  const lying = join(home, "Media");
  await mkdir(lying, { recursive: true });
  const media = makeMedia(lying);
  const running = await startProgram(folders, { HOME: home });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);
    await goToMedia(page);
    await page.getByText("Nothing in your library yet").waitFor();
    // A browser hands the page a dropped file's contents, never its place: the drop area says so.
    const area = page.getByRole("group", { name: "Drop files here to import them" });
    const dragged = await page.evaluateHandle(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["not read"], "beach walk.mp4", { type: "video/mp4" }));
      return transfer;
    });
    await area.dispatchEvent("dragover", { dataTransfer: dragged });
    await area.dispatchEvent("drop", { dataTransfer: dragged });
    await area.getByText("A browser does not tell QueskCut where a dropped file is on this computer. Choose it instead.").waitFor();
    await screenshot(page, "media-10-dropped-in-browser");
    await area.getByRole("button", { name: "Open the chooser" }).click();
    const chooser = page.getByRole("dialog", { name: "Choose files" });
    await chooser.getByRole("textbox", { name: "Path" }).fill(`${lying}/`);
    for (const path of [media.video, media.picture, media.sound]) {
      await chooser.getByRole("button", { name: path.split("/").pop(), exact: true }).click();
    }
    await screenshot(page, "media-11-three-chosen");
    await chooser.getByRole("button", { name: "Choose 3 files" }).click();
    await chooser.waitFor({ state: "detached" });
    await waitForNames(page, ["beach walk.mp4", "final mix.wav", "poster.png"]);
    await screenshot(page, "media-12-three-imported");
    assert.equal(await page.locator("[data-sonner-toast]").count(), 0, "nothing is said to be left out");
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, folders });
  }
});
