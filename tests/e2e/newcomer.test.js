// A new user in a browser, with no prepared dialog answers: everything is
// chosen with the page's own chooser and the exported clip is downloaded
// from the page. The steps share one program, one page and one project run.
import assert from "node:assert/strict";
import { mkdir, readFile, rename } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshFolders, installComponents, launchBrowser, openApp, screenshot, startProgram, stopRun } from "./support/harness.js";
import { openClipEditor, saveState } from "./support/clip-project.js";
import { makeVideo } from "./support/media.js";
import { startModelServer } from "./support/model-server.js";

const RUN_MS = 240_000;
const shared = {};

before(async () => {
  const folders = await freshFolders();
  const home = join(folders.root, "home");
  const talks = join(home, "Videos", "talks");
  await mkdir(talks, { recursive: true });
  await mkdir(join(home, "Documents"), { recursive: true });
  const made = makeVideo(folders.root);
  await rename(made, join(talks, "my first talk.mp4"));
  const models = await startModelServer();
  const running = await startProgram(folders, { HOME: home, QUESK_MODEL_TABLE: await models.writeTable(folders.root) });
  const browser = await launchBrowser();
  Object.assign(shared, { folders, home, talks, models, running, browser });
  shared.app = await openApp(browser, running, { setup: true });
});

after(async () => {
  await stopRun({ browser: shared.browser, running: shared.running, servers: [shared.models], folders: shared.folders });
});

// The local server's files match their digests but are no models at all, as
// a damaged mirror's would be: verified, yet the engine cannot load them.
test("the models install from the setup screen, which says what stands in for those that do not load", async () => {
  const { page } = shared.app;
  await installComponents(page);
  const uses = page.getByRole("list", { name: "What this computer will use" });
  const whisper = uses.getByRole("listitem").filter({ hasText: "Whisper large-v3" });
  await whisper.waitFor();
  for (const text of [
    "Not used",
    "It does not load: it is not a ggml model file.",
    "The built-in English recogniser hears the words instead, in English only.",
  ]) {
    await whisper.getByText(text, { exact: true }).waitFor();
  }
  await whisper.getByRole("button", { name: "Install again: Whisper large-v3" }).waitFor();
  const faces = uses.getByRole("listitem").filter({ hasText: "Face detector" });
  await faces.getByText("The built-in face finder finds the faces instead.", { exact: true }).waitFor();
  await uses.getByRole("listitem").filter({ hasText: "Subject detector" }).getByText(/^This build cannot run it: /).waitFor();
  assert.equal(await page.getByText("Ready to use", { exact: true }).count(), 0, "nothing the engine will use is installed");
  await screenshot(page, "newcomer-1-setup");

  // Installing it again fetches that model alone; the same bytes still do not load.
  const asked = shared.models.requests.length;
  const answered = (command) => page.waitForResponse((response) => response.url().endsWith(`/ipc/${command}`), { timeout: 60_000 });
  const installed = answered("offline_install_model_again");
  const checked = answered("offline_setup_status");
  await whisper.getByRole("button", { name: "Install again: Whisper large-v3" }).click();
  await installed;
  await checked;
  await whisper.getByText("It does not load: it is not a ggml model file.", { exact: true }).waitFor();
  assert.deepEqual(
    shared.models.requests.slice(asked).map((request) => request.url),
    ["/models/0.bin"],
  );
  await page.getByRole("button", { name: "Browse projects" }).click();
  await page.getByText("Ready to make something today?").waitFor();
});

test("a link to a site this computer cannot reach blames the connection, not the link", async () => {
  const { page } = shared.app;
  await page.getByRole("button", { name: "Start a project" }).click();
  await page.getByRole("button", { name: /Import from link/ }).click();
  await page.getByLabel("Video link").fill("https://quesk-offline.invalid/watch?v=1");
  await page.getByLabel("Video link").press("Enter");
  await page
    .getByText(
      "QueskCut could not reach quesk-offline.invalid: this computer seems to be offline, or a proxy blocks it. Check the connection and try again.",
      { exact: true },
    )
    .first()
    .waitFor({ timeout: 60_000 });
  assert.equal(await page.getByText(/Make sure the link is correct|urlopen|Errno/).count(), 0);
  await screenshot(page, "newcomer-2-offline-link");
  await page.getByRole("button", { name: /Upload a file/ }).click();
});

test("the talk is chosen in the page's own chooser, by typing its path and by clicking through folders", async () => {
  const { page } = shared.app;
  const { home, talks } = shared;
  await page.getByRole("button", { name: "Choose a file" }).click();
  // Several files may start several projects at once.
  const chooser = page.getByRole("dialog", { name: "Choose videos" });
  const path = chooser.getByRole("textbox", { name: "Path" });
  // It opens at home, showing folders and hiding nothing the user asked for.
  await chooser.getByRole("button", { name: "Documents" }).waitFor();
  assert.equal(await path.inputValue(), `${home}/`);
  // Tab completes a typed folder; Enter on a whole path chooses the file.
  await path.fill(`${home}/Vid`);
  await path.press("Tab");
  assert.equal(await path.inputValue(), `${home}/Videos/`);
  await path.fill(`${talks}/my first talk.mp4`);
  await screenshot(page, "newcomer-3-typed-path");
  await path.press("Enter");
  await chooser.waitFor({ state: "detached" });
  await page.getByText("my first talk.mp4").first().waitFor();

  // The same file again, by clicking: home, Videos, talks, the file.
  await page.getByRole("button", { name: "Choose a file" }).click();
  await chooser.getByRole("button", { name: "Home folder" }).click();
  await chooser.getByRole("button", { name: "Videos" }).click();
  await chooser.getByRole("button", { name: "talks" }).click();
  await chooser.getByRole("button", { name: "my first talk.mp4" }).click();
  await screenshot(page, "newcomer-4-clicked-through");
  await chooser.getByRole("button", { name: "Choose 1 file" }).click();
  await chooser.waitFor({ state: "detached" });
  await page.getByText("my first talk.mp4").first().waitFor();
  await screenshot(page, "newcomer-5-new-project");
});

test("the project runs to its clips, saying what stood in for the models and why fewer clips came", async () => {
  const { page } = shared.app;
  await page.getByRole("button", { name: "Start processing" }).click();
  await page.getByRole("heading", { name: "my first talk" }).waitFor();
  // The run is not held back by the models that do not load, and says so while it runs.
  const heardBy = page.getByRole("note").filter({
    hasText: "Words heard by the built-in English recogniser, because the Whisper model did not load: it is not a ggml model file.",
  });
  await heardBy.waitFor({ timeout: RUN_MS });
  assert.equal(await page.getByRole("button", { name: "Would post" }).count(), 0, "told before the clips are made");
  await screenshot(page, "newcomer-6a-running-fallback");
  await page.getByRole("button", { name: "Would post" }).first().waitFor({ timeout: RUN_MS });
  await heardBy.waitFor();
  await page.getByRole("note").filter({ hasText: /^Faces found by the built-in face finder, because the face detector model did not load: / }).waitFor();
  const fewer = page.getByRole("status").filter({ hasText: /^\d+ clips? came of the \d+ asked for: / });
  await fewer.waitFor();
  const [made, asked] = /^(\d+) clips? came of the (\d+)/.exec(await fewer.textContent()).slice(1).map(Number);
  assert.ok(made < asked, await fewer.textContent());
  assert.equal(await page.getByRole("button", { name: "Would post" }).count(), made);
  await screenshot(page, "newcomer-6-clips");

  // The copies its run left behind are no state to go back to: none is offered.
  const answered = page.waitForResponse((response) => response.url().endsWith("/ipc/recovery_points"));
  await page.reload();
  const points = await (await answered).json();
  assert.deepEqual(JSON.stringify(points).match(/"kind":"\w+"/g), ['"kind":"current"'], JSON.stringify(points));
  await page.getByText("There is only one copy of this project so far.", { exact: false }).waitFor();
  await page.evaluate(() => new Promise((painted) => requestAnimationFrame(() => painted())));
  assert.equal(await page.getByRole("button", { name: "Go back to this" }).count(), 0);
});

test("a reload in the editor comes back to the same clip, and Back to the project", async () => {
  const { page } = shared.app;
  const rank = await openClipEditor(page);
  const address = new URL(page.url()).hash;
  assert.match(address, new RegExp(`^#/editor/[0-9a-f-]{36}/${rank}$`));
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.reload();
  assert.equal(JSON.parse((await asked).postData()).rank, rank);
  await saveState(page, "Saved");
  assert.equal(new URL(page.url()).hash, address);
  await screenshot(page, "newcomer-7-editor-reloaded");
  await page.goBack();
  await page.getByRole("heading", { name: "my first talk" }).waitFor();
});

test("subtitles are saved from the browser as a download", async () => {
  const { page } = shared.app;
  await openClipEditor(page);
  await saveState(page, "Saved");
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Captions", exact: true }).click();
  const panel = page.getByRole("region", { name: "Tool panel" });
  const [download] = await Promise.all([page.waitForEvent("download"), panel.getByRole("button", { name: "Save subtitles" }).click()]);
  const name = download.suggestedFilename();
  assert.match(name, /\.srt$/);
  const saved = join(shared.folders.root, name);
  await download.saveAs(saved);
  assert.match(await readFile(saved, "utf8"), /^1\n\d\d:\d\d:\d\d,\d{3} --> \d\d:\d\d:\d\d,\d{3}\n\S/);
  const said = panel.getByText(`Saved “${name}”.`, { exact: true });
  await said.waitFor();
  await said.scrollIntoViewIfNeeded();
  await screenshot(page, "newcomer-8a-subtitles-downloaded");
  await page.goBack();
  await page.getByRole("heading", { name: "my first talk" }).waitFor();
});

test("an exported clip downloads from the page byte for byte", async () => {
  const { page } = shared.app;
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Exports" }).click();
  await page.getByRole("button", { name: "Project" }).filter({ hasText: "my first talk" }).waitFor();
  await page.getByRole("button", { name: /^Export as / }).click();
  const ready = page.getByRole("region", { name: "Ready" });
  await ready.waitFor({ timeout: RUN_MS });
  const sentence = await ready.getByText(/^Exported \d+ clips? \(.+\) to /).textContent();
  const folder = /to (.+)\.$/.exec(sentence)[1];
  assert.ok(folder.startsWith(join(shared.folders.appData, "exports")), sentence);
  await ready.scrollIntoViewIfNeeded();
  await screenshot(page, "newcomer-8-exported");

  const link = ready.getByRole("link").first();
  const name = await link.textContent();
  const [download] = await Promise.all([page.waitForEvent("download"), link.click()]);
  assert.equal(download.suggestedFilename(), name);
  const saved = join(shared.folders.root, "downloaded.mp4");
  await download.saveAs(saved);
  const exported = await readFile(join(folder, name));
  assert.ok(exported.length > 0);
  assert.ok(exported.equals(await readFile(saved)), "the downloaded file differs from the exported one");
  assert.deepEqual(shared.app.failures, []);
});

test("a page whose program has stopped says so at once", async () => {
  const { page } = shared.app;
  await shared.running.stop();
  await page
    .getByRole("alert")
    .filter({ hasText: "QueskCut has stopped. Start it again, then open the address it prints." })
    .waitFor({ timeout: 5_000 });
  await screenshot(page, "newcomer-9-stopped");
});
