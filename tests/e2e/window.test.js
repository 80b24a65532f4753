// On a display the program opens its window with the page, and still serves a
// browser. The display is a virtual X server of the test's own.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { promisify } from "node:util";
import { after, before, test } from "node:test";
import { freshFolders, send, sessionCookie, startProgram } from "./support/harness.js";

const run = promisify(execFile);
const TITLE = "QueskCut Offline";

const folders = await freshFolders();
let xserver, display, running;

before(async () => {
  // The server picks a free display number and writes it to descriptor 3.
  xserver = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const [number] = await once(createInterface({ input: xserver.stdio[3] }), "line");
  display = `:${number.trim()}`;
  running = await startProgram(folders, { DISPLAY: display, WAYLAND_DISPLAY: "" });
});

after(async () => {
  if (running) assert.equal(await running.stop(), 0, "the program and its window stop cleanly on SIGTERM");
  xserver?.kill();
  await folders.remove();
});

/**
 * The X window with that title and what the window manager is told of its sizes; waits until it is mapped
 * and its size limits are set (GTK sets them just after the window appears).
 */
async function findWindow(title) {
  const env = { ...process.env, DISPLAY: display };
  for (;;) {
    const { stdout: tree } = await run("xwininfo", ["-root", "-tree"], { env });
    const line = tree.split("\n").find((entry) => entry.includes(`"${title}"`));
    if (line) {
      const [, id, width, height] = /(0x[0-9a-f]+) .* (\d+)x(\d+)\+/.exec(line);
      const { stdout: hints } = await run("xprop", ["-id", id, "WM_NORMAL_HINTS"], { env });
      if (hints.includes("minimum size")) return { width: Number(width), height: Number(height), hints };
    }
    await new Promise((wait) => setTimeout(wait, 100));
  }
}

// The limit only keeps a window that never comes from hanging the run.
test("the window shows the page at its size while a browser is served too", { timeout: 60_000 }, async (t) => {
  if (running.output().includes("this build has no window")) return t.skip("built without WebKitGTK");
  const window = await findWindow(TITLE);
  assert.deepEqual({ width: window.width, height: window.height }, { width: 1240, height: 860 });
  assert.match(window.hints, /minimum size: 900 by 640/);

  const page = await send(running, { path: "/", headers: { Cookie: await sessionCookie(running) } });
  assert.equal(page.status, 200);
  assert.match(page.body, /<div id="startup" class="startup">/);
});
