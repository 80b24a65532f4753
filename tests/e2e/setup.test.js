// A new user's first start, tried as they would: the setup screen downloads
// the four models from a (local) model server with a progress bar, survives a
// download cut off part-way, and leads on to the projects.
import assert from "node:assert/strict";
import test from "node:test";
import { freshFolders, launchBrowser, openApp, screenshot, startProgram, stopRun } from "./support/harness.js";
import { startModelServer } from "./support/model-server.js";

const MB = 1024 * 1024;

test("a new user installs the models from the setup screen, resuming a cut download", async () => {
  const folders = await freshFolders();
  // Tens of MB in all, throttled so that the bar can be seen moving; the second model is cut once.
  const models = await startModelServer({
    size: (n) => (n === 0 ? 24 * MB : 6 * MB + n * 1000),
    bytesPerSecond: 12 * MB,
    cut: { model: 1, after: 2 * MB },
  });
  const running = await startProgram(folders, { QUESK_MODEL_TABLE: await models.writeTable(folders.root) });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running, { setup: true });
    const step = page.getByRole("button", { name: "Install components" });
    await step.waitFor();
    await page.getByText("GET STARTED").waitFor();
    await screenshot(page, "setup-1-new-machine");

    await step.click();
    await page.getByRole("progressbar", { name: "Downloading components" }).waitFor();
    await page.getByText(/^Downloading 1 of 4 · [\d.]+ MB of 24\.0 MB$/).waitFor();
    await screenshot(page, "setup-2-downloading");

    // The second model's answer is cut off: the note tells why, and the step is offered again.
    const note = page.getByRole("status").filter({ hasText: "broke off" });
    await note.waitFor({ timeout: 60_000 });
    assert.equal(await note.textContent(), `The connection to ${new URL(models.origin).host} broke off. Check the connection and try again.`);
    await page.getByRole("button", { name: "Install components" }).waitFor();
    await screenshot(page, "setup-3-cut-off");

    await page.getByRole("button", { name: "Install components" }).click();
    await page.getByRole("button", { name: "Some components do not load" }).waitFor({ timeout: 60_000 });
    // The generated files are no models: the engine's stand-ins are named instead of "Ready to use".
    await page.getByRole("list", { name: "What this computer will use" }).getByText("Not used").first().waitFor();
    await screenshot(page, "setup-4-verified");

    const resumed = models.requests.filter((request) => request.url === "/models/1.bin");
    assert.equal(resumed.length, 2);
    assert.equal(resumed[0].range, null);
    assert.match(resumed[1].range, /^bytes=\d+-$/);
    assert.ok(Number(/\d+/.exec(resumed[1].range)[0]) >= MB, `resumed from ${resumed[1].range}`);
    assert.equal(
      models.requests.filter((request) => request.url === "/models/0.bin").length,
      1,
      "the verified first model is not asked for again",
    );

    // No update service is built into this program: the row says so, asking nothing first.
    const questions = [];
    page.on("dialog", (dialog) => questions.push(dialog.message()) && dialog.dismiss());
    await page.getByRole("button", { name: "Install latest update" }).click();
    await page.getByText("Updates are not set up in this build of QueskCut.").waitFor();
    assert.deepEqual(questions, []);
    await screenshot(page, "setup-5-update-row");

    await page.setViewportSize({ width: 900, height: 640 });
    await screenshot(page, "setup-6-small-window");
    await page.setViewportSize({ width: 1240, height: 860 });

    await page.getByRole("button", { name: "Browse projects" }).click();
    await page.getByText("Ready to make something today?").waitFor();
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Settings" }).click();
    await page.getByText(/logical CPUs · \d+ GB RAM/).waitFor();
    await page.getByText("linux · x86_64").waitFor();
    await screenshot(page, "setup-7-machine-card");
    assert.deepEqual(failures, []);
  } finally {
    await stopRun({ browser, running, servers: [models], folders });
  }
});
