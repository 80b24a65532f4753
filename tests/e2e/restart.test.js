// A restart after an update: the same process starts the program again with its arguments.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, test } from "node:test";
import { freshFolders, invoke, launchBrowser, openApp, send, startProgram } from "./support/harness.js";

const ARGS = ["--no-window"];
const folders = await freshFolders();
let running, browser;

before(async () => {
  running = await startProgram(folders, {}, ARGS);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (running) assert.equal(await running.stop(), 0, "the restarted program stops cleanly on SIGTERM");
  await folders.remove();
});

/** The program and arguments a process runs with. */
const commandLine = async (pid) => (await readFile(`/proc/${pid}/cmdline`, "utf8")).split("\0").slice(0, -1);

test("the page is answered, then the program starts again with a new launch address", async () => {
  const before = await commandLine(running.pid);
  const app = await openApp(browser, running);
  const printed = running.nextAddress();
  assert.deepEqual(await invoke(app.page, "restart_after_update", {}), { ok: true, value: null });
  const address = await printed;
  await app.context.close();

  assert.notEqual(address, running.launchAddress);
  assert.deepEqual(await commandLine(running.pid), before);
  assert.deepEqual(before.slice(1), ARGS);
  const url = new URL(address);
  const opened = await send({ ...running, port: Number(url.port), host: url.host }, { path: url.pathname + url.search });
  assert.equal(opened.status, 303);
});
