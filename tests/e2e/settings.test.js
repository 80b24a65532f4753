// A folder chosen on the Local settings screen is still in use after the program starts again.
import assert from "node:assert/strict";
import { access, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshFolders, invoke, launchBrowser, openApp, projectRecord, startProgram, writeJson } from "./support/harness.js";

const PROJECT_ID = "0c9e7a54-2b1d-4f3e-8a6c-5d4b3a291807";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(() => browser?.close());

/** The settings screen, reached as a person would, and the row of `folder` on it. */
async function settingsScreen(running, folder) {
  const app = await openApp(browser, running);
  await app.page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Settings" }).click();
  const choose = app.page.getByRole("button", { name: `Choose ${folder} directory` });
  await choose.waitFor();
  const row = app.page.locator('[data-slot="setting-row"]').filter({ has: choose });
  return { ...app, choose, row };
}

const CASES = [
  { folder: "exports", moves: null },
  // The project records in use follow the projects folder to its new place.
  { folder: "projects", moves: PROJECT_ID },
];
for (const { folder, moves } of CASES) {
  test(`a new ${folder} folder survives a restart`, async () => {
    const folders = await freshFolders();
    const chosen = join(folders.root, `chosen ${folder}`);
    const answers = join(folders.root, "dialog-answers.json");
    await writeFile(answers, JSON.stringify({ open: [chosen] }));
    if (moves) await writeJson(join(folders.library, moves, "project.json"), projectRecord(moves, "Moved"));
    let running = await startProgram(folders, { QUESK_DIALOG_ANSWERS: answers });
    try {
      const first = await settingsScreen(running, folder);
      await first.choose.click();
      await first.row.getByText(chosen, { exact: true }).waitFor();
      await first.page.getByRole("button", { name: "Save settings" }).click();
      await first.page.getByRole("status").getByText("Saved. Restart QueskCut to apply directory changes.").waitFor();
      assert.deepEqual(first.failures, []);
      await first.context.close();
      assert.equal(await running.stop(), 0);

      running = await startProgram(folders);
      const second = await settingsScreen(running, folder);
      await second.row.getByText(chosen, { exact: true }).waitFor();
      const stored = await invoke(second.page, "offline_settings", {});
      assert.equal(stored.value?.[folder], chosen, stored.error);
      await access(chosen);
      if (moves) {
        const project = await invoke(second.page, "get_project", { id: moves });
        assert.equal(project.value?.name, "Moved", project.error);
        await access(join(chosen, moves, "project.json"));
      }
      assert.deepEqual(second.failures, []);
    } finally {
      await running.stop();
      await folders.remove();
    }
  });
}
