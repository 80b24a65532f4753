// Commands and events as the page reaches them through window.__QUESK__.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import {
  freshFolders,
  invoke,
  launchBrowser,
  openApp,
  projectRecord,
  startProgram,
  writeJson,
} from "./support/harness.js";

const PROJECT_ID = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const CHECKPOINT_MS = 1700000000000;

const folders = await freshFolders();
let running, browser, app;

before(async () => {
  const folder = join(folders.library, PROJECT_ID);
  await writeJson(join(folder, "project.json"), projectRecord(PROJECT_ID, "Talk"));
  await writeJson(join(folder, "checkpoints", `${CHECKPOINT_MS}.json`), projectRecord(PROJECT_ID, "Talk as it was"));
  running = await startProgram(folders);
  browser = await launchBrowser();
  // The page's single event stream may open while it loads: watch for it from the start.
  let streamOpen;
  app = await openApp(browser, running, {
    beforeLoad: (page) => {
      streamOpen = page.waitForResponse((response) => new URL(response.url()).pathname === "/events");
    },
  });
  app.streamOpen = streamOpen;
});

after(async () => {
  await browser?.close();
  await running?.stop();
  await folders.remove();
});

test("the capabilities name the offline edition", async () => {
  // The same record the page's unit tests take as this edition's.
  const offline = JSON.parse(await readFile(new URL("../../ui/src/test/offline-capabilities.json", import.meta.url), "utf8"));
  assert.deepEqual(await invoke(app.page, "desktop_capabilities", {}), { ok: true, value: offline });
});

const REFUSALS = [
  { name: "Session", args: {}, error: "Command Session not found" },
  {
    name: "get_project",
    args: {},
    error: "invalid args `id` for command `get_project`: command get_project missing required key id",
  },
  {
    name: "get_project",
    args: { id: 5 },
    error: "invalid args `id` for command `get_project`: invalid type: integer `5`, expected a formatted UUID string",
  },
];
for (const { name, args, error } of REFUSALS) {
  test(`${name} with ${JSON.stringify(args)} is refused with its sentence`, async () => {
    assert.deepEqual(await invoke(app.page, name, args), { ok: false, error });
  });
}

test("a project written before the start is found", async () => {
  const answer = await invoke(app.page, "get_project", { id: PROJECT_ID });
  assert.equal(answer.ok, true, answer.error);
  assert.equal(answer.value.name, "Talk");
  assert.equal(answer.value.job.state, "completed");
});

test("a saved copy holds the record", async () => {
  const answer = await invoke(app.page, "save_recovery_copy", { id: PROJECT_ID });
  assert.equal(answer.ok, true, answer.error);
  assert.match(answer.value, new RegExp(`^${join(folders.appData, "copies")}/Talk \\d+\\.json$`));
  const copy = JSON.parse(await readFile(answer.value, "utf8"));
  assert.deepEqual({ id: copy.id, name: copy.name }, { id: PROJECT_ID, name: "Talk" });
});

test("restoring a checkpoint reaches the page as project:changed", async () => {
  const points = await invoke(app.page, "recovery_points", { id: PROJECT_ID });
  assert.equal(points.ok, true, points.error);
  const checkpoint = points.value.find((point) => point.kind === "checkpoint");
  assert.deepEqual(checkpoint, { kind: "checkpoint", at_ms: CHECKPOINT_MS, name: "Talk as it was", clips: 0, job: "completed" });
  assert.deepEqual(
    points.value.map((point) => point.kind),
    ["current", "checkpoint"],
  );

  await app.page.evaluate(async () => {
    let heard;
    window.heardChange = new Promise((resolve) => (heard = resolve));
    await window.__QUESK__.listen("project:changed", heard);
  });
  // Listening opens the stream if the page had not yet; an event sent before it is open is lost.
  await app.streamOpen;
  const restored = await invoke(app.page, "restore_recovery_point", { id: PROJECT_ID, atMs: CHECKPOINT_MS });
  assert.equal(restored.ok, true, restored.error);
  assert.equal(restored.value.name, "Talk as it was");

  const event = await app.page.evaluate(() => window.heardChange);
  assert.equal(event.event, "project:changed");
  assert.deepEqual(event.payload, restored.value);
  assert.deepEqual(await invoke(app.page, "get_project", { id: PROJECT_ID }), { ok: true, value: restored.value });
});

test("a diagnostics report counts the project without naming it", async () => {
  const answer = await invoke(app.page, "diagnostic_bundle", {});
  assert.equal(answer.ok, true, answer.error);
  assert.match(answer.value, new RegExp(`^${join(folders.appData, "diagnostics")}/diagnostics \\d+\\.json$`));
  const text = await readFile(answer.value, "utf8");
  const report = JSON.parse(text);
  assert.deepEqual(Object.keys(report), ["at_ms", "app", "system", "tools", "projects", "recognisers"]);
  assert.equal(answer.value.endsWith(`diagnostics ${report.at_ms}.json`), true);
  assert.deepEqual(report.projects, { held: 1, finished: 1, failed: 0, running: 0, queued: 0 });
  assert.doesNotMatch(text, /Talk/);
});

test("the page threw nothing", () => {
  assert.deepEqual(app.failures, []);
});
