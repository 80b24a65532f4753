// A new user's video from a link, tried as they would: paste a link to a site
// served on this machine, see it found, start, watch it fetched and run, see
// the clips. The program reaches the site through it as its HTTP proxy.
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import test from "node:test";
import { freshFolders, invoke, launchBrowser, openApp, screenshot, startProgram, stopRun } from "./support/harness.js";
import { makeVideo } from "./support/media.js";
import { startVideoSite } from "./support/video_site.js";

test("a pasted link is inspected, fetched with progress and turned into clips", async () => {
  const folders = await freshFolders();
  const video = makeVideo(folders.root, "served talk.mp4");
  // Sent over about four seconds, so that the fetching can be seen.
  const site = await startVideoSite(video, {
    host: "videos.example.com",
    title: "Short videos, explained",
    seconds: 12,
    bytesPerSecond: statSync(video).size / 4,
  });
  const running = await startProgram(folders, {
    http_proxy: site.proxy,
    no_proxy: "",
  });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);
    await page.getByRole("button", { name: "Start a project" }).click();
    await page.getByRole("button", { name: /Import from link/ }).click();
    await page.getByLabel("Video link").fill(site.watchAddress);
    await page.getByText(/Video found · Direct link · 00:00:12/).waitFor({ timeout: 60_000 });
    assert.equal(await page.getByPlaceholder("Project name").inputValue(), "Short videos, explained");
    await screenshot(page, "link-1-found");

    await page.getByRole("button", { name: "Fetch and process" }).click();
    await page.getByRole("heading", { name: "Short videos, explained" }).waitFor();
    await page.getByText("Fetching").first().waitFor();
    await screenshot(page, "link-2-fetching");

    await page.getByRole("button", { name: "Would post" }).first().waitFor({ timeout: 240_000 });
    await screenshot(page, "link-3-clips");
    const projectId = (await invoke(page, "list_projects_page", { asked: {} })).value.projects[0].id;
    const project = (await invoke(page, "get_project", { id: projectId })).value;
    assert.equal(project.job.state, "completed");
    assert.equal(project.source_url, site.watchAddress);
    assert.equal(project.source_filename, "Short videos, explained.mp4");
    assert.ok(project.job.fetch_ms > 0);

    // The file itself, with no page around it: the downloader gives no length, the program reads it.
    const fileAddress = new URL("/video.mp4", site.watchAddress).href;
    await page.evaluate(() => (window.location.hash = "#/new"));
    await page.getByRole("button", { name: /Import from link/ }).click();
    await page.getByLabel("Video link").fill(fileAddress);
    await page.getByText(/Video found · Direct link · 00:00:12/).waitFor({ timeout: 60_000 });
    await screenshot(page, "link-4-direct-file");
    await page.getByRole("button", { name: "Fetch and process" }).click();
    await page.getByText("Fetching").first().waitFor();
    await page.getByRole("button", { name: "Would post" }).first().waitFor({ timeout: 240_000 });
    const direct = (await invoke(page, "list_projects_page", { asked: {} })).value.projects.find(
      (row) => row.id !== projectId,
    );
    const directProject = (await invoke(page, "get_project", { id: direct.id })).value;
    assert.equal(directProject.source_url, fileAddress);
    assert.equal(directProject.job.state, "completed");
    assert.ok(directProject.clips.length > 0);
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, servers: [site], folders });
  }
});
