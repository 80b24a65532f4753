// A project goes back to a kept copy from the recovery card of its page, as a person would do it.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { freshFolders, openApp, programForFile, projectRecord, screenshot, writeJson } from "./support/harness.js";

const PROJECT_ID = "3d2c1b0a-9f8e-4d7c-8b6a-5f4e3d2c1b0a";
const CHECKPOINT_MS = 1700000000000;

const folders = await freshFolders();
const record = join(folders.library, PROJECT_ID, "project.json");
const program = programForFile(folders, {
  prepare: async () => {
    await writeJson(record, projectRecord(PROJECT_ID, "Interview"));
    await writeJson(
      join(folders.library, PROJECT_ID, "checkpoints", `${CHECKPOINT_MS}.json`),
      projectRecord(PROJECT_ID, "Interview as it was"),
    );
  },
});

test("a kept copy is listed on the project page and restored from there", async () => {
  const { page, context, failures } = await openApp(program.browser, program.running);
  try {
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Projects" }).click();
    await page.locator('[data-slot="project-card"]', { hasText: "Interview" }).click();
    await page.getByRole("heading", { level: 1, name: "Interview" }).waitFor();

    const card = page.getByRole("region", { name: "If something is wrong" });
    const kept = card.getByRole("listitem").filter({ hasText: "Kept copy · Interview as it was · 0 clips" });
    await kept.getByRole("button", { name: "Go back to this" }).click();

    await page.getByText("Gone back to that copy. The work it replaced is kept.").waitFor();
    await page.getByRole("heading", { level: 1, name: "Interview as it was" }).waitFor();
    // The record it replaced is offered in its turn.
    await card.getByRole("listitem").filter({ hasText: "Before the last save · Interview · 0 clips" }).waitFor();
    await screenshot(page, "recovery-restored");

    const saved = JSON.parse(await readFile(record, "utf8"));
    assert.deepEqual({ id: saved.id, name: saved.name }, { id: PROJECT_ID, name: "Interview as it was" });
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});
