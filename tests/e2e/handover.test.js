// A second start on the data folder of the program running in its window, as a
// double click on the launcher makes it: the running window comes back to the
// front and the second start ends.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { after, before, test } from "node:test";
import { freshFolders } from "./support/harness.js";
import { startDisplay, startInWindow, waitFor } from "./support/window.js";

const run = promisify(execFile);
const TITLE = "QueskCut Offline";
const program =
  process.env.QUESK_DESKTOP ?? resolve(dirname(fileURLToPath(import.meta.url)), "../../build/bin/quesk-desktop");

let folders;
let display;
let running;
before(
  async () => {
    folders = await freshFolders();
    display = await startDisplay({ windowManager: true });
    running = await startInWindow(folders, display);
  },
  { timeout: 180_000 },
);
after(async () => {
  try {
    await running?.stop();
  } finally {
    display?.stop();
    await folders?.remove();
  }
});

const onScreen = async () => (await display.windows(TITLE)).find((window) => window.width === 1240);

test("a second start brings the minimised window back and ends", { timeout: 180_000 }, async (t) => {
  if (!running.page) return t.skip("this build has no window");
  const window = await waitFor("the window", onScreen, 120_000);
  const x = { env: { ...process.env, DISPLAY: display.name } };
  await run("xdotool", ["windowminimize", "--sync", window.id], x);
  await waitFor("the window to leave the screen", async () => !(await onScreen()));

  const second = await run(program, [], {
    env: {
      ...process.env,
      DISPLAY: display.name,
      WAYLAND_DISPLAY: "",
      XDG_DATA_HOME: folders.dataHome,
      XDG_CACHE_HOME: folders.cacheHome,
    },
  });
  assert.equal(second.stdout, `QueskCut is already running (process ${running.pid}); its window is now in front.\n`);
  await waitFor("the window back on the screen", onScreen);
  assert.equal((await display.windows(TITLE)).filter((shown) => shown.width === 1240).length, 1, "one window");
});
