// A new user's first video, tried as they would: pick a file, start the run,
// watch it, open the clips, play one, approve one, find the project at home.
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import test from "node:test";
import {
  freshFolders,
  installComponents,
  invoke,
  launchBrowser,
  openApp,
  screenshot,
  send,
  sessionCookie,
  startProgram,
  stopRun,
} from "./support/harness.js";
import { makeVideo } from "./support/media.js";
import { startModelServer } from "./support/model-server.js";

/** Installs the four (small, generated) models as a new user does, from the setup screen. */
async function installModelsFromSetupScreen(page) {
  await installComponents(page);
  await page.getByRole("button", { name: "Browse projects" }).click();
}

test("a new user turns a video into clips, plays one, approves it and finds the project at home", async () => {
  const folders = await freshFolders();
  const video = makeVideo(folders.root);
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [video] }));
  const models = await startModelServer();
  const running = await startProgram(folders, {
    QUESK_DIALOG_ANSWERS: answers,
    QUESK_MODEL_TABLE: await models.writeTable(folders.root),
  });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running, { setup: true });
    await installModelsFromSetupScreen(page);
    await page.getByText("Ready to make something today?").waitFor();
    await screenshot(page, "road-1-home");

    await page.getByRole("button", { name: "Start a project" }).click();
    await page.getByRole("button", { name: "Choose a file" }).click();
    await page.getByText("my first talk.mp4").first().waitFor();
    await screenshot(page, "road-2-new-project");
    await page.getByRole("button", { name: "Start processing" }).click();

    // The project page follows the run while it goes.
    await page.getByRole("heading", { name: "my first talk" }).waitFor();
    await page.getByRole("progressbar").first().waitFor();
    await screenshot(page, "road-3-running");

    const firstClip = page.getByRole("button", { name: "Would post" }).first();
    await firstClip.waitFor({ timeout: 240_000 });
    await screenshot(page, "road-4-clips");

    // The clip plays from the asset route, which serves it in ranges.
    const player = page.locator("video").first();
    const address = await player.getAttribute("src");
    const played = await player.evaluate(async (element) => {
      element.muted = true;
      const moving = new Promise((resolve) => {
        const check = () => element.currentTime > 0 && resolve(element.currentTime);
        element.addEventListener("timeupdate", check);
        setTimeout(() => resolve(element.currentTime), 30_000);
      });
      await element.play();
      return moving;
    });
    assert.ok(played > 0, `the clip did not play (at ${played} s)`);
    const cookie = await sessionCookie(running);
    const asset = new URL(address, running.origin);
    const piece = await send(running, { path: asset.pathname + asset.search, headers: { Cookie: cookie, Range: "bytes=0-99" } });
    assert.equal(piece.status, 206);
    assert.match(piece.headers["content-range"], /^bytes 0-99\/\d+$/);

    await firstClip.click();
    await page.getByRole("button", { name: "Would post", pressed: true }).first().waitFor();
    const projectId = (await invoke(page, "list_projects_page", { asked: {} })).value.projects[0].id;
    const project = await invoke(page, "get_project", { id: projectId });
    assert.equal(project.value.job.state, "completed");
    assert.ok(project.value.clips.some((clip) => clip.verdict === "approved"));
    await screenshot(page, "road-5-approved");

    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Dashboard" }).click();
    await page.getByRole("region", { name: "Recent projects" }).getByText("my first talk").waitFor();
    await screenshot(page, "road-6-home-with-project");
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, servers: [models], folders });
  }
});
