// On a display the program opens its window with the page, and still serves a
// browser. The display is a virtual X server of the test's own.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdir, readdir, readFile, symlink, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startClipProject } from "./support/clip-project.js";
import { freshFolders, send, sessionCookie } from "./support/harness.js";
import { MODEL_NAMES } from "./support/model-server.js";
import { startDisplay, startInWindow, waitFor } from "./support/window.js";

const TITLE = "QueskCut Offline";

/** The program's main window on `display`: the one at its size among those with its title. */
const mainWindow = (display) =>
  waitFor("the window", async () => (await display.windows(TITLE)).find((window) => window.width === 1240));

/** Whether the page in the window shows `text`. */
const pageShows = (page, text) => page.evaluate(`document.body.innerText.includes(${JSON.stringify(text)})`);

/**
 * An environment whose GStreamer registry lacks the H.264 and AAC decoders: every
 * system plugin but those, linked into a folder of its own, and a registry of its own.
 */
async function withoutDecoders(root) {
  const system = execFileSync("pkg-config", ["--variable=pluginsdir", "gstreamer-1.0"], { encoding: "utf8" }).trim();
  const decoders = ["libgstlibav.so", "libgstopenh264.so", "libgstfaad.so", "libgstfdkaac.so"];
  const plugins = join(root, "gstreamer-plugins");
  await mkdir(plugins);
  for (const plugin of await readdir(system)) {
    if (!decoders.includes(plugin)) await symlink(join(system, plugin), join(plugins, plugin));
  }
  return { GST_PLUGIN_SYSTEM_PATH_1_0: plugins, GST_REGISTRY_1_0: join(root, "gstreamer-registry.bin") };
}

/** A model table whose files are not there, so that the program opens on its setup screen. */
async function modelsMissing(root) {
  const table = join(root, "models-missing.json");
  const entries = MODEL_NAMES.map((name) => ({ name, url: `http://127.0.0.1:9/${name}`, sha256: "0".repeat(64) }));
  await writeFile(table, JSON.stringify(entries));
  return table;
}

// Node runs a file's top-level hooks side by side: each program has a display of its own.

// A machine not set up yet, whose GStreamer has no decoders for the clips.
const bare = { folders: await freshFolders(), display: undefined, running: undefined };
before(async () => {
  bare.display = await startDisplay();
  bare.running = await startInWindow(bare.folders, bare.display, {
    ...(await withoutDecoders(bare.folders.root)),
    QUESK_MODEL_TABLE: await modelsMissing(bare.folders.root),
  });
});
after(async () => {
  if (bare.running) assert.equal(await bare.running.stop(), 0, "the program and its window stop cleanly on SIGTERM");
  bare.display?.stop();
  await bare.folders.remove();
});

// The limits only keep a window that never comes from hanging the run.
test("the window shows the page at its size while a browser is served too", { timeout: 60_000 }, async (t) => {
  if (!bare.running.page) return t.skip("built without WebKitGTK");
  const { display } = bare;
  const window = await mainWindow(display);
  assert.deepEqual({ width: window.width, height: window.height }, { width: 1240, height: 860 });
  const hints = await waitFor("the size limits", async () => {
    const told = await display.property(window.id, "WM_NORMAL_HINTS");
    return told.includes("minimum size") && told;
  });
  assert.match(hints, /minimum size: 900 by 640/);
  assert.match(await display.property(window.id, "_NET_WM_ICON"), /_NET_WM_ICON\(CARDINAL\) = /, "the window carries the icon");

  const page = await send(bare.running, { path: "/", headers: { Cookie: await sessionCookie(bare.running) } });
  assert.equal(page.status, 200);
  assert.match(page.body, /<div id="startup" class="startup">/);
});

test("the page's questions and the file chooser come in the program's own dialogs", { timeout: 60_000 }, async (t) => {
  const { page } = bare.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { display } = bare;
  const window = await mainWindow(display);
  await waitFor("the setup screen", () => pageShows(page, "Install latest update"));
  await page.painted();

  // Without an update service the update row asks nothing: it says so at once.
  await page.clickLater("button", "Install latest update");
  await waitFor("the update row's answer", () => pageShows(page, "Updates are not set up in this build of QueskCut."));
  assert.equal((await display.windows(TITLE)).length, 1, "no question was asked");

  // The page's own question comes as a dialog of the window, and Escape answers no.
  await page.evaluate(`void setTimeout(() => { window.__answered = window.confirm("Remove this folder?"); }, 100)`);
  const question = await waitFor("the question", async () =>
    (await display.windows(TITLE)).find((w) => w.id !== window.id),
  );
  assert.match(await display.property(question.id, "WM_TRANSIENT_FOR"), new RegExp(`window id # ${window.id}`));
  assert.match(await display.property(question.id, "_NET_WM_NAME"), new RegExp(`= "${TITLE}"$`, "m"));
  await display.screenshot("window-question");
  await display.press(question.id, "Escape");
  await waitFor("the question to go", async () => (await display.windows(TITLE)).length === 1);
  assert.equal(await page.evaluate("window.__answered"), false, "Escape answers no");

  // A chooser the page gives no title is named after what it chooses.
  await page.evaluate(
    `void window.__QUESK__.invoke("plugin:dialog|open", { options: { filters: [{ name: "Video", extensions: ["mp4"] }] } })`,
  );
  const [chooser] = await waitFor("the chooser", () => display.windows("Choose video").then((found) => found.length && found));
  await display.screenshot("window-chooser-title");
  await display.press(chooser.id, "Escape");
  await waitFor("the chooser to go", async () => (await display.windows("Choose video")).length === 0);
});

test("a window without the decoders says which package plays the clips", { timeout: 60_000 }, async (t) => {
  const { page } = bare.running;
  if (!page) return t.skip("built without WebKitGTK");
  await page.clickLater("button", "Browse projects");
  await waitFor("the sentence", () => pageShows(page, "sudo apt install gstreamer1.0-libav"));
  await page.painted();
  assert.ok(await pageShows(page, "Clips cannot play in this window: GStreamer has no decoder for H.264 video and AAC audio."));
  await bare.display.screenshot("window-decoders-missing");
});

// A finished run, made in a browser, then opened in the window.
const made = { folders: await freshFolders(), running: undefined, browser: undefined, models: undefined, display: undefined };
let windowed;
before(
  async () => {
    await startClipProject(made.folders, made);
    const table = await made.models.writeTable(made.folders.root);
    await made.browser.close();
    await made.running.stop();
    made.display = await startDisplay();
    windowed = await startInWindow(made.folders, made.display, { QUESK_MODEL_TABLE: table });
  },
  { timeout: 400_000 },
);
after(async () => {
  await made.models?.close();
  if (windowed && windowed.page) windowed.page.close();
  await windowed?.stop();
  made.display?.stop();
  await made.folders.remove();
});

test("a clip of the run plays in the window", { timeout: 90_000 }, async (t) => {
  const { page } = windowed;
  if (!page) return t.skip("built without WebKitGTK");
  await waitFor("the home screen", () => pageShows(page, "my first talk"));
  await page.clickLater("main *", "my first talk");
  await waitFor("a clip", () => page.evaluate(`document.querySelector("video") !== null`));
  const played = await page.evaluate(`(async () => {
    const video = document.querySelector("video");
    video.muted = true;
    await video.play();
    const started = video.currentTime;
    while (video.currentTime < started + 0.5) await new Promise((wait) => setTimeout(wait, 50));
    const canvas = document.createElement("canvas");
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext("2d");
    context.drawImage(video, 0, 0);
    const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 96) lit++;
    return { started, now: video.currentTime, width: canvas.width, litShare: lit / (data.length / 4) };
  })()`);
  assert.ok(played.width > 0, "the clip has a picture");
  assert.ok(played.now > played.started, "the clip plays on");
  assert.ok(played.litShare > 0.2, `a drawn frame is not black (${played.litShare} of it is lit)`);
  await page.painted();
  await made.display.screenshot("window-clip-playing");
});

/** The `.partial` files anywhere under `folder`. */
async function partialFiles(folder) {
  const entries = await readdir(folder, { recursive: true });
  return entries.filter((entry) => entry.endsWith(".partial"));
}

/** The process ids whose parent is `parent`. */
async function childrenOf(parent) {
  const children = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    // The fields after the name, which may hold spaces: state, parent, group.
    const [, parentId] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(parentId) === parent) children.push(Number(entry));
  }
  return children;
}

/** The live (not zombie) processes of the process group `group`. */
async function liveInGroup(group) {
  const live = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, "utf8").catch(() => "");
    const [state, , groupId] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(groupId) === group && state !== "Z") live.push(Number(entry));
  }
  return live;
}

test("Ctrl+Q during an export closes the window at once and leaves nothing running", { timeout: 120_000 }, async (t) => {
  if (!windowed.page) return t.skip("built without WebKitGTK");
  const window = await mainWindow(made.display);
  // Tall and smooth, so that the export is still running whatever the machine.
  const body = JSON.stringify({ id: made.projectId, settings: { height: 2160, frame_rate: 60 } });
  send(windowed, {
    method: "POST",
    path: "/ipc/export_clips",
    headers: { Cookie: await sessionCookie(windowed), Origin: windowed.origin, "Content-Type": "application/json" },
    body,
  }).catch(() => undefined);
  await waitFor("the export's first file", async () => (await partialFiles(made.folders.root)).length > 0, 60_000);
  const [engine] = await childrenOf(windowed.pid);
  assert.ok(engine, "the engine runs the export");

  await made.display.screenshot("window-exporting");
  await made.display.press(window.id, "ctrl+q");
  const pressed = Date.now();
  // Waiting for the export to end would take minutes; the limit only keeps the failure short.
  const stillRunning = new Promise((late) => setTimeout(() => late("still running 30 s after Ctrl+Q"), 30_000).unref());
  assert.equal(await Promise.race([windowed.ended(), stillRunning]), 0);
  const took = Date.now() - pressed;
  windowed.page.close();
  t.diagnostic(`the program ended ${took} ms after Ctrl+Q`);
  await made.display.screenshot("window-closed-during-export");
  assert.ok(took < 3_000, `the program ended ${took} ms after Ctrl+Q`);
  assert.deepEqual(await liveInGroup(engine), [], "no engine or ffmpeg is left");
  assert.deepEqual(await partialFiles(made.folders.root), [], "no partial file is left");
});
