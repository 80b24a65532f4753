// The editor's Text and Media panels tried as a user would, on a clip the real
// engine made from a spoken video: a line of text added at the playhead, a
// picture and a video brought into the project and used on the clip, a
// link that cannot be reached refused, each read back from the clip as the
// engine keeps it; and the library's entries shown with their frames.
import assert from "node:assert/strict";
import { createServer } from "node:net";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { invoke, screenshot } from "./support/harness.js";
import { clipDocument as documentOf, clipLengthMs, clipProjectForFile, openClip, saveState } from "./support/clip-project.js";
import { makePictureAndVideo } from "./support/media.js";

/** A port on this machine that nothing listens on. */
async function closedPort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const run = await clipProjectForFile({ moreFiles: (video) => makePictureAndVideo(dirname(video)) });
// Opened by the first test that asks, since hooks of a file run side by side; the browser closes it at the end.
let opened;
/** The window the tests share, its editor open on the first clip. */
const editor = () => (opened ??= openClip(run));

const saved = (page) => saveState(page, "Saved", 60_000);
const clipDocument = async (page) => documentOf(page, run, (await editor()).rank);
const tool = (page, name) => page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name, exact: true });
const panel = (page) => page.getByRole("region", { name: "Tool panel" });

test("Add a line puts a line of text on the stage at the playhead, and it is kept in the clip", async () => {
  const { page } = await editor();
  await tool(page, "Text").click();
  await panel(page).getByText("No lines yet.", { exact: false }).waitFor();
  await screenshot(page, "text-media-1-text-panel");

  await panel(page).getByRole("button", { name: "Add a line" }).click();
  const line = page.locator("[data-slot=stage] [data-slot=text-overlay]", { hasText: "Say something" });
  await line.waitFor();
  assert.equal(await line.innerText(), "Say something");
  await panel(page).getByRole("button", { name: /Say something/, pressed: true }).waitFor();
  await saved(page);
  await screenshot(page, "text-media-2-line-on-stage");

  const { overlays } = await clipDocument(page);
  const texts = overlays.filter((overlay) => overlay.kind === "text");
  assert.equal(texts.length, 1);
  assert.equal(texts[0].text, "Say something");
  assert.deepEqual(texts[0].range, { start: 0, end: 3000 });
});

test("a double click on the line retypes it where it stands, and the letters typed there run no shortcut", async () => {
  const { page } = await editor();
  const readout = page.getByLabel("Playhead and clip length");
  const shownBefore = await readout.textContent();
  const line = page.locator("[data-slot=stage] [data-slot=overlay-handle]");
  // Chosen first: choosing it changes the panels beside the stage, which moves it; then it stays put.
  await line.click();
  const frame = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  for (let was = null, now = await line.boundingBox(); JSON.stringify(now) !== JSON.stringify(was); now = await line.boundingBox()) {
    was = now;
    await frame();
  }
  await line.dblclick();
  const field = page.getByRole("textbox", { name: "What the text says" });
  await field.waitFor();
  // O sets an Out mark, L plays and the space bar plays or pauses, outside the field.
  await page.keyboard.type("Book LOL now");
  await screenshot(page, "text-media-3-retyping");
  await page.keyboard.press("Enter");
  await field.waitFor({ state: "detached" });
  await page.locator("[data-slot=stage] [data-slot=text-overlay]", { hasText: "Book LOL now" }).waitFor();
  assert.equal(await readout.textContent(), shownBefore, "a typed letter moved the playhead or set a mark");
  await saveState(page, "Unsaved changes");
  await saved(page);
  const texts = (await clipDocument(page)).overlays.filter((overlay) => overlay.kind === "text");
  assert.deepEqual(
    texts.map((overlay) => overlay.text),
    ["Book LOL now"],
  );
});

test("words typed on the stage are kept when the pointer goes elsewhere, after the clip is left and opened again", async () => {
  const { page } = await editor();
  const line = page.locator("[data-slot=stage] [data-slot=overlay-handle]");
  await line.dblclick();
  const field = page.getByRole("textbox", { name: "What the text says" });
  await field.waitFor();
  await page.keyboard.type("Kept by a click away");
  // A press on the timeline past the line's end: the playhead leaves the line, the field loses the pointer's focus.
  const tracks = await page.locator("[data-tracks]").boundingBox();
  const ruler = await page.getByLabel("Ruler").boundingBox();
  await page.mouse.click(tracks.x + tracks.width * 0.9, ruler.y + ruler.height / 2);
  await field.waitFor({ state: "detached" });
  await saved(page);
  await screenshot(page, "text-media-3-kept-by-a-click-away");
  await page.getByRole("button", { name: "Back", exact: true }).click();
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  await saved(page);
  const texts = (await clipDocument(page)).overlays.filter((overlay) => overlay.kind === "text");
  assert.deepEqual(
    texts.map((overlay) => overlay.text),
    ["Kept by a click away"],
  );
  // The stage draws the words where the line is, broken into lines as the file breaks them.
  await page.keyboard.press("Home");
  const drawn = page.locator("[data-slot=stage]").getByRole("group", { name: "Text: Kept by a click away" });
  await drawn.waitFor();
  assert.deepEqual(await drawn.locator(":scope > div").allInnerTexts(), ["Kept by a click", "away"]);
});

test("Image brings a picture into the project, which Media lists and lays over the clip's very end", async () => {
  const { page } = await editor();
  await tool(page, "Media").click();
  await panel(page).getByRole("button", { name: "Image", exact: true }).click();
  const picture = panel(page).getByRole("listitem", { name: "our logo.png" });
  await picture.waitFor({ timeout: 120_000 });
  await screenshot(page, "text-media-3-picture-listed");

  // At the very end the picture starts earlier, so that it still shows for half a second.
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press("End");
  const end = clipLengthMs(await clipDocument(page));
  await picture.getByRole("button", { name: "Lay over" }).click();
  await saved(page);
  await screenshot(page, "text-media-4-picture-laid-over");

  const { overlays } = await clipDocument(page);
  const laid = overlays.filter((overlay) => overlay.kind === "image");
  assert.equal(laid.length, 1);
  assert.match(laid[0].path, /our logo\.png$/);
  assert.equal(laid[0].placement, "corner");
  assert.equal(laid[0].corner, "top_right");
  assert.equal(laid[0].scale, 0.16);
  assert.ok(Math.abs(laid[0].range.end - end) <= 10, `the picture ends at the clip's end (${laid[0].range.end} / ${end})`);
  assert.ok(Math.abs(laid[0].range.end - laid[0].range.start - 500) <= 1, "the picture shows for 500 ms");
});

test("Video brings a video into the project, and Place puts it at the end of the timeline", async () => {
  const { page } = await editor();
  const before = await clipDocument(page);
  await panel(page).getByRole("button", { name: "Video", exact: true }).click();
  const video = panel(page).getByRole("listitem", { name: "city at night.mp4" });
  await video.waitFor({ timeout: 120_000 });
  await video.getByRole("button", { name: "Place" }).click();
  await saved(page);
  await screenshot(page, "text-media-5-video-placed");

  const { media, sequence } = await clipDocument(page);
  assert.equal(media.length, before.media.length + 1);
  assert.match(media.at(-1).path, /city at night\.mp4$/);
  const placed = sequence.at(-1);
  assert.equal(placed.media, media.length - 1);
  assert.ok(Math.abs(placed.sourceEndMs - placed.sourceStartMs - 2000) <= 50, "the whole video is placed");
  assert.ok(sequence.length >= 2, "the recording's pieces stay before it");
});

test("a link nothing answers at is refused with its sentence, and nothing is added", async () => {
  const { page } = await editor();
  const listed = await invoke(page, "list_project_media", { id: run.projectId });
  const field = panel(page).getByRole("textbox", { name: "Link" });
  await field.fill(`http://127.0.0.1:${await closedPort()}/talk.mp4`);
  await panel(page).getByRole("button", { name: "Fetch" }).click();
  await panel(page).getByRole("alert").getByText("Couldn't check this link right now.").waitFor({ timeout: 60_000 });
  await screenshot(page, "text-media-6-link-refused");
  assert.deepEqual(await invoke(page, "list_project_media", { id: run.projectId }), listed);
});

test("the library inside Media shows a frame of a video imported there", async () => {
  const { page } = await editor();
  await invoke(page, "offline_import_library", { path: join(run.folders.root, "city at night.mp4") });
  const media = tool(page, "Media");
  if ((await media.getAttribute("aria-pressed")) !== "true") await media.click();
  await panel(page).getByRole("button", { name: "From your library" }).click();
  const entry = panel(page).getByRole("list", { name: "Your library" }).getByRole("listitem", { name: "city at night.mp4" });
  await entry.locator("img").waitFor({ timeout: 60_000 });
  await page.waitForFunction(
    () => document.querySelector("[aria-label='Your library'] li img")?.naturalWidth > 0,
    null,
    { timeout: 30_000 },
  );
  await entry.scrollIntoViewIfNeeded();
  await screenshot(page, "text-media-7-library-frames");
});
