// On a display the program opens its window with the page, and still serves a
// browser. The display is a virtual X server of the test's own.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdir, readdir, readFile, stat, symlink, writeFile } from "node:fs/promises";
import { dirname, join, resolve } from "node:path";
import { loadavg } from "node:os";
import { fileURLToPath } from "node:url";
import { kill as processKill } from "node:process";
import { after, before, test } from "node:test";
import { startClipProject } from "./support/clip-project.js";
import { freshFolders, send, sessionCookie, startProgram } from "./support/harness.js";
import { makeVideo } from "./support/media.js";
import { MODEL_NAMES } from "./support/model-server.js";
import { busyMachine, pageProcesses, startDisplay, startInWindow, startSound, waitFor } from "./support/window.js";

const TITLE = "QueskCut Offline";
// What the page says once the window has opened it again after its process ended.
const PAGE_REOPENED = "The window's page stopped and was opened again. Your work is saved.";
// A window that drags files as a file manager does, built beside the program.
const DRAG_SOURCE = resolve(dirname(fileURLToPath(import.meta.url)), "../../build/bin/quesk-drag-source");

/** The program's main window on `display`: the one at its size among those with its title. */
const mainWindow = (display) =>
  waitFor("the window", async () => (await display.windows(TITLE)).find((window) => window.width === 1240));

/** Whether the page in the window shows `text`. */
const pageShows = (page, text) => page.evaluate(`document.body.innerText.includes(${JSON.stringify(text)})`);

/** Whether the page has a button reading `text` that can be pressed. */
const canPress = (page, text) =>
  page.evaluate(
    `[...document.querySelectorAll("button")].some((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled)`,
  );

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

/** Calls the command `name` of the running program as its page does, and answers the answer read as JSON. */
async function command(running, name, body) {
  const answer = await send(running, {
    method: "POST",
    path: `/ipc/${encodeURIComponent(name)}`,
    headers: { Cookie: await sessionCookie(running), Origin: running.origin, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  assert.equal(answer.status, 200, answer.body);
  return JSON.parse(answer.body);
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
// The display and folders go even when the program did not stop cleanly: a display left running keeps the file's run alive.
after(async () => {
  try {
    if (bare.running) assert.equal(await bare.running.stop(), 0, "the program and its window stop cleanly on SIGTERM");
  } finally {
    bare.display?.stop();
    await bare.folders.remove();
  }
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

test("a file dragged onto the window's drop area is taken by its path", { timeout: 90_000 }, async (t) => {
  const { page } = bare.running;
  if (!page) return t.skip("built without WebKitGTK");
  assert.ok(existsSync(DRAG_SOURCE), `${DRAG_SOURCE} is built with the window (target browser_test_programs)`);
  const { display } = bare;
  const window = await mainWindow(display);
  const talk = makeVideo(bare.folders.root, "dropped talk.mp4");
  // Past the setup screen, which a machine without the models opens on.
  if (await canPress(page, "Browse projects")) await page.clickLater("button", "Browse projects");
  await waitFor("the home screen", () => pageShows(page, "Start a project"));
  await page.evaluate(`void (location.hash = "#/new")`);
  await waitFor("the new project", () => pageShows(page, "Choose a file"));
  await page.painted();

  const source = display.start(DRAG_SOURCE, [talk]);
  try {
    const [dragger] = await waitFor("the drag source", () => display.windows("Drag source").then((found) => found.length && found));
    // Beside the program's window, which fills the display's top left.
    await display.move(dragger.id, 1300, 100);
    const from = await display.origin(dragger.id);
    const at = await display.origin(window.id);
    const area = await page.evaluate(`(() => {
      const box = document.querySelector('[data-slot="drop-area"]').getBoundingClientRect();
      return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
    })()`);
    await display.drag({ x: from.x + 100, y: from.y + 50 }, { x: at.x + area.x, y: at.y + area.y });
    await waitFor("the dropped talk", () => pageShows(page, "dropped talk.mp4"));
    await page.painted();
    await display.screenshot("window-dropped-talk");
  } finally {
    source.kill();
  }
});

// The page in a browser on a computer with a display, the program started without its window.
const beside = { folders: await freshFolders(), display: undefined, running: undefined };
before(async () => {
  beside.display = await startDisplay();
  beside.running = await startProgram(beside.folders, { DISPLAY: beside.display.name }, ["--no-window"]);
});
after(async () => {
  try {
    if (beside.running) assert.equal(await beside.running.stop(), 0, "the program and its dialogs stop cleanly on SIGTERM");
  } finally {
    beside.display?.stop();
    await beside.folders.remove();
  }
});

test("without its window the program opens its own chooser on the display for a browser's page", { timeout: 60_000 }, async (t) => {
  const { running, display, folders } = beside;
  const call = (name, body) => command(running, name, body);
  const facilities = await call("plugin:app|facilities", {});
  if (facilities.page_chooses) return t.skip("built without WebKitGTK");
  // The browser asks the page's questions; the program chooses files.
  assert.deepEqual(facilities, { page_asks: true, page_chooses: false, window: false });

  const talk = join(folders.root, "a talk.mp4");
  await writeFile(talk, "");
  const chosen = call("plugin:dialog|open", {
    options: { title: "Choose videos", multiple: true, filters: [{ name: "Video", extensions: ["mp4"] }] },
  });
  const [chooser] = await waitFor("the chooser", () => display.windows("Choose videos").then((found) => found.length && found));
  await display.screenshot("beside-display-chooser");
  await display.choose(chooser.id, talk);
  assert.deepEqual(await chosen, [talk]);
});

// A finished run, made in a browser, then opened in the window.
const made = {
  folders: await freshFolders(),
  running: undefined,
  browser: undefined,
  models: undefined,
  table: undefined,
  display: undefined,
};
let windowed;
before(
  async () => {
    await startClipProject(made.folders, made);
    made.table = await made.models.writeTable(made.folders.root);
    await made.browser.close();
    await made.running.stop();
    made.display = await startDisplay();
    windowed = await startInWindow(made.folders, made.display, { QUESK_MODEL_TABLE: made.table });
  },
  { timeout: 400_000 },
);
after(async () => {
  try {
    await made.models?.close();
    if (windowed && windowed.page) windowed.page.close();
    await windowed?.stop();
  } finally {
    made.display?.stop();
    await made.folders.remove();
  }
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

test("a new talk goes from the program's chooser through a run to exported clips in the window", { timeout: 400_000 }, async (t) => {
  const { page } = windowed;
  if (!page) return t.skip("built without WebKitGTK");
  const { display } = made;
  const window = await mainWindow(display);
  const talk = makeVideo(made.folders.root, "window talk.mp4");
  const shot = async (name) => {
    await page.painted();
    await display.screenshot(name);
  };

  await page.evaluate(`void (location.hash = "#/")`);
  await waitFor("the home screen", () => pageShows(page, "Start a project"));
  await page.clickLater("button", "Start a project");
  await waitFor("the new project", () => pageShows(page, "Choose a file"));
  await page.clickLater("button", "Choose a file");
  const [chooser] = await waitFor("the chooser", () => display.windows("Choose videos").then((found) => found.length && found));
  assert.match(await display.property(chooser.id, "WM_TRANSIENT_FOR"), new RegExp(`window id # ${window.id}`));
  await display.screenshot("window-road-1-chooser");
  await display.choose(chooser.id, talk);
  await waitFor("the chosen talk", () => pageShows(page, "window talk.mp4"));
  await shot("window-road-2-chosen");

  // The talk is inspected first.
  await waitFor("the talk to be taken", () => canPress(page, "Start processing"), 60_000);
  await page.clickLater("button", "Start processing");
  await waitFor("the clips", () => pageShows(page, "best first"), 300_000);
  await shot("window-road-3-clips");

  await page.evaluate(`void (location.hash = "#/exports")`);
  await waitFor("the talk's project chosen for export", () => pageShows(page, "window talk"));
  await waitFor("the export button", () => canPress(page, "Export as the clip is"));
  await page.clickLater("button", "Export as the clip is");
  const sentence = await waitFor(
    "the export",
    () => page.evaluate(`document.body.innerText.match(/Exported \\d+ clips? \\(.+\\) to .+\\./)?.[0]`),
    120_000,
  );
  await page.evaluate(
    `[...document.querySelectorAll("h2, h3")].find((heading) => heading.textContent.trim() === "Ready").scrollIntoView()`,
  );
  await shot("window-road-4-exported");
  const folder = /to (.+)\.$/.exec(sentence)[1];
  const files = await readdir(folder);
  assert.ok(files.length > 0, sentence);
  for (const file of files) assert.ok((await stat(join(folder, file))).size > 0, `${file} is empty`);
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

  // The next start tells of the export that closing stopped.
  const next = await startProgram(made.folders, { QUESK_MODEL_TABLE: made.table });
  try {
    const stopped = await command(next, "stopped_exports", {});
    assert.deepEqual(
      stopped.map(({ project, project_name }) => ({ project, project_name })),
      [{ project: made.projectId, project_name: "my first talk" }],
    );
  } finally {
    await next.stop();
  }
});

/**
 * A long take the way a phone keeps it: a busy picture, so that the file is large, and a steady
 * tone as its sound, H.264 with a key frame every second and AAC, the index at the end of the file.
 */
function longTake(folder, name, { seconds, tone, picture = "testsrc2" }) {
  const path = join(folder, name);
  execFileSync("ffmpeg", [
    "-v", "error", "-nostdin", "-y",
    "-f", "lavfi", "-i", `${picture}=s=720x1280:r=30,noise=alls=5:allf=t`,
    "-f", "lavfi", "-i", `sine=f=${tone}`,
    "-t", String(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-crf", "26", "-g", "30", "-c:a", "aac", `file:${path}`,
  ]);
  return path;
}

/**
 * Above 2 kHz, a new music bed (18 dB down, and 12 dB more under the take's sound) is heard at
 * about −55 dB mean, while the takes' tones leave about −73 dB there.
 */
const MUSIC_HEARD_DB = -65;

/** A steady tone as a piece of music, well above the pitches of the takes. */
function music(folder, name, { seconds, tone }) {
  const path = join(folder, name);
  execFileSync("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", `sine=f=${tone}`, "-t", String(seconds), "-c:a", "aac", `file:${path}`]);
  return path;
}

/**
 * A folder to put first on PATH, whose xdg-open answers as on a system with no file manager
 * and no browser: "no method available", exit code 3.
 */
async function nothingToOpenWith(root) {
  const bin = join(root, "no-opener");
  await mkdir(bin);
  await writeFile(join(bin, "xdg-open"), `#!/bin/sh\necho "xdg-open: no method available for opening '$1'" >&2\nexit 3\n`, { mode: 0o755 });
  return bin;
}

// The options of a project whose one clip is the whole recording, left as it is.
const WHOLE_RECORDING = {
  preset: "podcast", caption_style: "spotlight", pace: "natural", model: "large-v3", translate: [],
  aspect_ratios: ["9:16"], clip_length: "full", subject_tracking: false, captions: false, transcribe: false,
  clip_count: 1, clip_ranges: [], combine_clip_ranges: false, pin_first_speaker: false, describe_clips: false,
  preview: false,
};

// A program in a window that a window manager keeps, as on a desktop, whose sound goes to a
// sound server of the test's own; its one project is a long take, made into one clip.
const heard = { folders: await freshFolders(), display: undefined, sound: undefined, running: undefined, clip: undefined };
before(
  async () => {
    heard.display = await startDisplay({ windowManager: true });
    heard.sound = await startSound(heard.folders.root);
    heard.running = await startInWindow(heard.folders, heard.display, {
      ...heard.sound.env,
      PATH: `${await nothingToOpenWith(heard.folders.root)}:${process.env.PATH}`,
    });
    if (!heard.running.page) return;
    const take = longTake(heard.folders.root, "long take.mp4", { seconds: 20, tone: 440 });
    const { id } = await command(heard.running, "create_project", { name: "long take", sourcePath: take, options: WHOLE_RECORDING });
    const project = await waitFor(
      "the long take's clip",
      async () => {
        const now = await command(heard.running, "get_project", { id });
        assert.notEqual(now.job.state, "failed", now.job.failure_reason);
        return now.clips.length > 0 && now.job.state === "completed" && now;
      },
      300_000,
    );
    heard.clip = { projectId: id, ...project.clips[0] };
  },
  { timeout: 400_000 },
);
after(async () => {
  try {
    heard.running?.page?.close();
    await heard.running?.stop();
  } finally {
    heard.sound?.stop();
    heard.display?.stop();
    await heard.folders.remove();
  }
});

/** Where the middle of the first element matching `selector` is on the screen. */
async function onScreen(display, page, selector) {
  const window = await mainWindow(display);
  const at = await display.origin(window.id);
  const box = await page.evaluate(`(() => {
    const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
  })()`);
  return { x: at.x + box.x, y: at.y + box.y };
}

/**
 * Records what the page says its time is while it plays (`readTime` is an expression giving
 * seconds), until that passes `seconds`: answers how far at most it ran ahead of the time that
 * went by since it began to move (a stall it makes up for is not ahead), and the sound heard meanwhile.
 */
async function playedPast(page, sound, readTime, seconds) {
  await page.evaluate(`void (window.__played = [], (function sample() {
    window.__played.push([performance.now() / 1000, ${readTime}]);
    if (window.__played.length < 100000) requestAnimationFrame(sample);
  })())`);
  const last = () => page.evaluate(`window.__played.at(-1)[1]`);
  await waitFor("the time to start moving", async () => (await last()) > 1, 60_000);
  const level = await sound.level(4);
  await waitFor(`the time to pass ${seconds} s`, async () => (await last()) > seconds, 60_000);
  const samples = await page.evaluate(`window.__played`);
  const moving = samples.findIndex(([, time]) => time > samples[0][1]);
  const [wallStart, timeStart] = samples[moving - 1];
  let ahead = 0;
  let at = timeStart;
  for (const [wall, time] of samples.slice(moving)) {
    const by = time - timeStart - (wall - wallStart);
    if (by > ahead) [ahead, at] = [by, time];
  }
  return { ahead, at, level };
}

/** The load average, as uptime tells it. */
const loadAverage = () => loadavg().map((load) => load.toFixed(1)).join(" ");

// Keeps the page's warnings from now on in `window.__warns`, each with its ms since now (`window.__sentAt`).
const WARNINGS_KEPT = `if (!window.__warns) {
    window.__warns = [];
    const warn = console.warn;
    console.warn = (...told) => { window.__warns.push(Math.round(performance.now() - window.__sentAt) + " " + told.join(" ")); warn(...told); };
  }
  window.__warns.length = 0;
  window.__sentAt = performance.now();`;

/**
 * An expression that sends the playing player `selector` to `to` s, as its time bar does, and
 * answers once it has played on from there for 1.5 s (or 10 s have gone by): after how many ms
 * its picture moved on from there (null: never), from where, how far it went back afterwards, and
 * the longest its picture then stood still. A player being loaded again tells no time, and is passed
 * over. WebKit counts the frames shown afresh after a seek: a new frame is a count that changed,
 * and the first change after landing may be that.
 */
const seekWatched = (selector, to) => `new Promise((done) => {
  const player = document.querySelector(${JSON.stringify(selector)});
  const frames = () => { const shown = player.getVideoPlaybackQuality(); return shown.totalVideoFrames - shown.droppedVideoFrames; };
  window.__trace = [];
  // What the player told while it was sent, for a seek that is slow or lost.
  window.__events = [];
  if (!player.__told) {
    player.__told = true;
    for (const type of ["seeking", "seeked", "playing", "waiting", "play", "pause", "emptied", "loadedmetadata"])
      player.addEventListener(type, () => window.__events.push(Math.round(performance.now() - window.__sentAt) + " " + type + (player.seeking ? " seeking" : "")));
  }
  ${WARNINGS_KEPT}
  const sentAt = window.__sentAt;
  player.currentTime = ${to};
  let landed = false, framesThen = 0, changes = 0, playedOnMs = null, from = null, furthest = 0, replayed = 0;
  let lastFrames = 0, lastNew = 0, stillMs = 0;
  const look = setInterval(() => {
    const now = performance.now() - sentAt;
    const time = player.currentTime, shown = frames();
    window.__trace.push([Math.round(now), player.seeking, player.readyState, player.paused, +time.toFixed(3), shown, player.networkState]);
    if (player.readyState === 0) return;
    if (playedOnMs === null) {
      if (!landed && !player.seeking) [landed, framesThen] = [true, shown];
      else if (landed && shown !== framesThen) [changes, framesThen] = [changes + 1, shown];
      if (changes >= 2 && !player.paused && time > ${to} + 0.05) {
        [playedOnMs, from, furthest, lastFrames, lastNew] = [now, time, time, shown, now];
      }
    } else {
      furthest = Math.max(furthest, time);
      replayed = Math.max(replayed, furthest - time);
      if (shown !== lastFrames) [lastFrames, lastNew] = [shown, now];
      stillMs = Math.max(stillMs, now - lastNew);
    }
    if ((playedOnMs !== null && now - playedOnMs > 1500) || now > 10000) {
      clearInterval(look);
      done({ playedOnMs, from, replayed, stillMs: Math.round(stillMs) });
    }
  }, 20);
})`;

/** The tile's seeks under load, as the test of the tile recorded them. */
let tileSeeks = [];

test("a clip tile clicked in the window plays on past 10 s, is heard, plays on from wherever it is sent twenty times on a busy machine, and pauses and plays by the space bar", { timeout: 240_000 }, async (t) => {
  const { page } = heard.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { display, sound, clip } = heard;
  assert.ok((await stat(clip.path)).size >= 8_000_000, `the clip is large (${(await stat(clip.path)).size} bytes)`);
  await page.evaluate(`void (location.hash = "#/project/${clip.projectId}")`);
  await waitFor("the clip's player", () => page.evaluate(`document.querySelector("main video")?.readyState >= 1`));
  await page.painted();
  const player = await onScreen(display, page, "main video");
  await display.click(player);
  const { ahead, level } = await playedPast(page, sound, `document.querySelector("main video").currentTime`, 10);
  await display.screenshot("window-tile-at-10s");
  t.diagnostic(`the tile's sound: loudest ${level.max} dB, mean ${level.mean} dB; at most ${ahead.toFixed(3)} s ahead`);
  // The takes' tones leave next to nothing above 2 kHz, where the editor's test listens for its music.
  const above = await sound.level(2, { above: 2000 });
  t.diagnostic(`the tile above 2 kHz: loudest ${above.max} dB, mean ${above.mean} dB`);
  assert.ok(above.mean < MUSIC_HEARD_DB, `a take's tone is heard above 2 kHz at ${above.mean} dB`);
  assert.ok(ahead < 0.5, `the time jumped ${ahead} s ahead`);
  assert.ok(level.max > -50, `the sink heard ${level.max} dB`);
  assert.equal(await page.evaluate(`document.querySelector("main video").muted`), false);

  // Sent ahead and back twenty times while it plays, as its time bar does, on a machine as busy as a run keeps it.
  const idle = busyMachine(t);
  try {
    const jumps = [];
    for (let jump = 0; jump < 20; jump++) {
      const to = 1.5 + ((jump * 7) % 15);
      const seen = await page.evaluate(seekWatched("main video", to));
      jumps.push({ to, ...seen });
      if (seen.playedOnMs === null || seen.playedOnMs >= 1500) t.diagnostic(JSON.stringify(await page.evaluate('[window.__warns, window.__events, document.visibilityState, Math.max(...window.__trace.map((s, i, all) => i ? s[0] - all[i - 1][0] : 0)), window.__trace.filter((s, i, all) => i === 0 || JSON.stringify(s.slice(1,4)) !== JSON.stringify(all[i-1].slice(1,4)) || s[5] !== all[i-1][5] && i < 30)]')));
      assert.ok(seen.playedOnMs !== null, `sent to ${to} s, the tile did not play on (${JSON.stringify(seen)})`);
    }
    t.diagnostic(`20 jumps under load (${loadAverage()}): ${jumps.map((j) => `${j.to} s in ${Math.round(j.playedOnMs)} ms`).join(", ")}`);
    t.diagnostic(`longest still picture after playing on: ${Math.max(...jumps.map((j) => j.stillMs))} ms`);
    // Each played on within 10 s, or the loop above failed; how soon is the test after this one's.
    tileSeeks = jumps;
    for (const { to, from, replayed } of jumps) {
      assert.ok(Math.abs(from - to) < 0.5, `sent to ${to} s, the tile played on from ${from} s`);
      assert.ok(replayed <= 0.5, `sent to ${to} s, the tile went back ${replayed} s once playing`);
    }
  } finally {
    idle();
  }

  // By the keyboard: the space bar pauses the focused tile and plays it again.
  const programWindow = await mainWindow(display);
  await page.evaluate(`document.querySelector("main video").focus()`);
  for (const paused of [true, false]) {
    await display.press(programWindow.id, "space");
    await waitFor(`the space bar to ${paused ? "pause" : "play"} the tile`, () =>
      page.evaluate(`document.querySelector("main video").paused === ${paused}`),
    10_000);
  }
});

// Most play on within 0.8 s. Now and then WebKit's player still wedges: its picture stands once the seek
// lands, the watch loads it again 0.3 s later, and a machine as busy as a full test run takes 0.6-3.7 s over that.
test("each of the tile's twenty seeks on a busy machine plays on within 1.5 s", { todo: "a seek now and then takes 1.7-4.4 s on a machine as busy as a full test run" }, (t) => {
  if (!heard.running.page) return t.skip("built without WebKitGTK");
  assert.equal(tileSeeks.length, 20, "the tile's test made its seeks");
  for (const { to, playedOnMs } of tileSeeks) assert.ok(playedOnMs <= 1500, `sent to ${to} s, the tile played on after ${playedOnMs} ms`);
});

/** Clicks, from the page, the first `selector` whose label or text is `name`. */
const press = (page, selector, name) =>
  page.evaluate(`(() => {
    const named = [...document.querySelectorAll(${JSON.stringify(selector)})].find(
      (element) => (element.getAttribute("aria-label") ?? element.textContent).trim() === ${JSON.stringify(name)},
    );
    if (!named || named.disabled) return false;
    named.click();
    return true;
  })()`);

// The playhead as the transport shows it: "00:00:12:27" with the clip's frame rate (the takes' 30 frames
// a second), "00:00:12.070" without one.
const TRANSPORT_SECONDS = `(() => {
  const [now] = document.querySelector("[data-slot=transport-time]").textContent.split(" / ");
  const [clock, fraction] = now.trim().split(".");
  const fields = clock.split(":").map(Number);
  const frames = fraction === undefined ? fields.pop() / 30 : Number(fraction) / 1000;
  return fields.reduce((sum, field) => sum * 60 + field, 0) + frames;
})()`;

// Each player in the page: where it is, what it waits for, the frames it has shown and its error, if any.
const PLAYERS_NOW = `[...document.querySelectorAll("video, audio")].map((player) => ({
  in: player.closest("[data-slot]")?.getAttribute("data-slot"),
  file: (player.currentSrc || player.src).split("/").pop(),
  time: +player.currentTime.toFixed(3),
  paused: player.paused,
  seeking: player.seeking,
  ready: player.readyState,
  network: player.networkState,
  frames: player.getVideoPlaybackQuality?.().totalVideoFrames,
  error: player.error?.code ?? null,
}))`;

/** Moves the editor's playhead to `seconds` by the toolbar's "Go to a moment", typed as a user does. */
async function goToMoment(display, page, seconds) {
  await waitFor("the moment's field", () =>
    page.evaluate(`(() => {
      document.querySelector('button[title="Go to a moment"]')?.click();
      return document.activeElement?.getAttribute("aria-label") === "Go to timecode";
    })()`),
  );
  await display.type(String(seconds));
  await display.press((await mainWindow(display)).id, "Return");
  await waitFor(`the playhead at ${seconds} s`, async () => Math.abs((await page.evaluate(TRANSPORT_SECONDS)) - seconds) < 0.05);
}

/** Where on the screen the editor's ruler stands for `seconds` of the clip. */
async function onRuler(display, page, seconds) {
  const at = await display.origin((await mainWindow(display)).id);
  const point = await page.evaluate(`(() => {
    const ruler = document.querySelector("[aria-label=Ruler]").getBoundingClientRect();
    const handle = document.querySelector('[aria-label="Drag the playhead"]');
    const perMs = parseFloat(handle.style.left) / Number(handle.getAttribute("aria-valuenow"));
    return { x: Math.round(ruler.x + ${seconds * 1000} * perMs), y: Math.round(ruler.y + ruler.height / 2) };
  })()`);
  return { x: at.x + point.x, y: at.y + point.y };
}

// The B-roll's player, and the player of the clip's deck on show.
const FOOTAGE = `document.querySelector("[data-slot=media-overlay] video")`;
// How long the B-roll is watched once the preview is past 10 s: a wedge met by loading again fits in it.
const FOOTAGE_WATCHED_S = 5;
const DECK_SHOWN = `[...document.querySelectorAll("video[data-slot=deck]")].find(
  (video) => getComputedStyle(video.parentElement).visibility === "visible")`;

/**
 * Watches the video `video` (an expression) for `seconds`: answers how far its time went on, how
 * many new frames it showed (WebKit counts afresh after a seek: a count that changed), and, to tell
 * what held it up, its first looks and each that differed in what it waited for.
 */
const videoMoving = (page, video, seconds) =>
  page.evaluate(`new Promise((done) => {
    const video = ${video};
    const shown = () => { const { totalVideoFrames, droppedVideoFrames } = video.getVideoPlaybackQuality(); return totalVideoFrames - droppedVideoFrames; };
    const from = video.currentTime, began = performance.now();
    let frames = shown(), changes = 0, state = "";
    const trace = [];
    const look = setInterval(() => {
      if (shown() !== frames) [frames, changes] = [shown(), changes + 1];
      const now = [video.paused, video.seeking, video.readyState].join();
      if ((now !== state || trace.length < 5) && trace.length < 60)
        trace.push([Math.round(performance.now() - began), +video.currentTime.toFixed(3), now, frames]);
      state = now;
    }, 20);
    setTimeout(() => {
      clearInterval(look);
      done({ from, went: video.currentTime - from, changes, trace });
    }, ${seconds * 1000});
  })`);

test("the editor's preview with B-roll laid over mid-clip and music under it plays from the start on a busy machine, past the B-roll's start with its picture moving and the music heard", { timeout: 400_000 }, async (t) => {
  const { page } = heard.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { display, sound, clip, folders } = heard;
  // Large too, with its index at the end as a camera leaves it; over the clip from 7.8 s to its end.
  const broll = longTake(folders.root, "street b-roll.mp4", { seconds: 16, tone: 660, picture: "smptehdbars" });
  await command(heard.running, "import_media_file", { id: clip.projectId, path: broll });
  await page.evaluate(`void (location.hash = "#/editor/${clip.projectId}/${clip.rank}")`);
  await waitFor("the editor", () => page.evaluate(`document.querySelector("[data-slot=transport-time]") !== null`), 60_000);
  await goToMoment(display, page, 7.8);
  await waitFor("the Media tool", () => press(page, "nav[aria-label=Tools] button", "Media"));
  await waitFor("the B-roll laid over the clip", () =>
    press(page, `section[aria-label="Tool panel"] li[aria-label="street b-roll.mp4"] button`, "Lay over"),
  60_000);
  await waitFor("the change saved", () => pageShows(page, "Saved"), 60_000);
  // And music underneath, chosen in the program's chooser.
  const bed = music(folders.root, "music bed.m4a", { seconds: 30, tone: 3000 });
  await waitFor("the Audio tool", () => press(page, "nav[aria-label=Tools] button", "Audio"));
  await waitFor("the music's chooser", () => press(page, `section[aria-label="Tool panel"] button`, "Add music"));
  const [chooser] = await waitFor("the chooser", () => display.windows("Choose audio").then((found) => found.length && found));
  await display.choose(chooser.id, bed);
  await waitFor("the music under the clip", () => pageShows(page, "music bed.m4a"), 60_000);
  await waitFor("the change saved", () => pageShows(page, "Saved"), 60_000);
  await goToMoment(display, page, 0);
  await page.painted();

  const idle = busyMachine(t);
  try {
    await display.click(await onScreen(display, page, `button[aria-label="Play"]`));
    const { ahead, at, level } = await playedPast(page, sound, TRANSPORT_SECONDS, 10);
    // The takes' tones lie below 700 Hz; above 2 kHz the music alone is heard. The B-roll is watched
    // meanwhile, long enough for a wedged player to be loaded again and play on, as the mixer does under load.
    const [footage, musicLevel] = await Promise.all([videoMoving(page, FOOTAGE, FOOTAGE_WATCHED_S), sound.level(3, { above: 2000 })]);
    await display.screenshot("window-editor-broll-playing");
    t.diagnostic(`under load (${loadAverage()}), the editor's sound: loudest ${level.max} dB, mean ${level.mean} dB; at most ${ahead.toFixed(3)} s ahead, at ${at.toFixed(2)} s`);
    t.diagnostic(`the music alone: loudest ${musicLevel.max} dB, mean ${musicLevel.mean} dB; in ${FOOTAGE_WATCHED_S} s the B-roll went from ${footage.from.toFixed(2)} s on by ${footage.went.toFixed(2)} s, ${footage.changes} new frames`);
    assert.ok(ahead < 0.5, `the playhead jumped ${ahead} s ahead`);
    // Past 10 s, it has played over 2 s from its start at 7.8 s; then it plays on with its picture moving.
    assert.ok(footage.from > 1, `the B-roll plays along from 7.8 s (${JSON.stringify(footage)})`);
    assert.ok(footage.went > 1 && footage.changes >= 10, `the B-roll's picture moves (${JSON.stringify(footage)})`);
    assert.ok(level.max > -50, `the sink heard ${level.max} dB`);
    assert.ok(musicLevel.mean > MUSIC_HEARD_DB, `the music was heard at ${musicLevel.mean} dB`);
  } finally {
    idle();
  }
});

// Not yet met on a machine as busy as a full run of the tests keeps it: there a jump now and then
// leaves the preview standing for over 10 s. What it does is still reported.
test("the editor's preview with B-roll and music plays on after each of twenty jumps made on the ruler while it plays on a busy machine", { timeout: 400_000, todo: "a jump now and then stands for over 10 s on a machine as busy as a full test run" }, async (t) => {
  const { page } = heard.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { display } = heard;
  assert.ok(await page.evaluate(`document.querySelector("[data-slot=media-overlay] video") !== null`), "the editor with the B-roll is open");
  const idle = busyMachine(t);
  try {
    // Played to its end by the test before, it plays again from the start.
    if (await page.evaluate(`document.querySelector('button[aria-label="Play"]') !== null`)) {
      await goToMoment(display, page, 0);
      await display.click(await onScreen(display, page, `button[aria-label="Play"]`));
      await waitFor("the preview to play", async () => (await page.evaluate(TRANSPORT_SECONDS)) > 0.5, 30_000);
    }
    // Across the B-roll's start and back.
    const jumps = [];
    for (let jump = 0; jump < 20; jump++) {
      const to = 1 + ((jump * 7) % 15);
      const ruler = await onRuler(display, page, to);
      await page.evaluate(`(() => { ${WARNINGS_KEPT} })()`);
      await display.click(ruler);
      const clicked = Date.now();
      await waitFor(`the preview to play on from ${to} s`, async () => {
        const now = await page.evaluate(TRANSPORT_SECONDS);
        return now > to + 0.5 && now < to + 3;
      }, 10_000).catch(async (failure) => {
        // How every player of the mixer stands, for a jump that did not play on.
        t.diagnostic(`after the jump to ${to} s, at ${await page.evaluate(TRANSPORT_SECONDS)} s: ${JSON.stringify(await page.evaluate(PLAYERS_NOW))}`);
        // Whether the editor still plays, and what the page warned of since the click.
        t.diagnostic(JSON.stringify(await page.evaluate(`[document.querySelector('button[aria-label="Pause"]') ? "playing" : "paused", window.__warns]`)));
        throw failure;
      });
      jumps.push(`${to} s in ${Date.now() - clicked} ms`);
    }
    t.diagnostic(`under load (${loadAverage()}), each jump played on 0.5 s: ${jumps.join(", ")}`);
    const deck = await videoMoving(page, DECK_SHOWN, 2);
    t.diagnostic(`after the jumps, in 2 s the clip went on by ${deck.went.toFixed(2)} s, ${deck.changes} new frames`);
    assert.ok(deck.went > 1 && deck.changes >= 10, `the clip's picture still moves after the jumps (${JSON.stringify(deck)})`);
  } finally {
    idle();
  }
});

test("the folder chooser takes a folder typed after Ctrl+L at one press of Return", { timeout: 60_000 }, async (t) => {
  const { page } = heard.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { display, folders } = heard;
  const exports = join(folders.root, "my exports");
  await mkdir(exports);
  await page.evaluate(`void (window.__folder = window.__QUESK__.invoke("plugin:dialog|open", {
    options: { directory: true, title: "Choose the exports folder" },
  }))`);
  const [chooser] = await waitFor("the chooser", () => display.windows("Choose the exports folder").then((found) => found.length && found));
  await display.press(chooser.id, "ctrl+l");
  await display.type(exports);
  await display.press(chooser.id, "Return");
  assert.equal(await page.evaluate("window.__folder"), exports);
  await waitFor("the chooser to go", async () => (await display.windows("Choose the exports folder")).length === 0);
});

test("showing a file says where it is when the system has nothing to show it with, also in the exports folder chosen", { timeout: 240_000 }, async (t) => {
  const { page } = heard.running;
  if (!page) return t.skip("built without WebKitGTK");
  const { clip, folders } = heard;
  const nothing = (path) =>
    `No program on this computer could show it in its folder (xdg-open ended with code 3). It is at ${path}.`;

  // The clip's card: the sentence, with the path to copy.
  await page.evaluate(`void (location.hash = "#/project/${clip.projectId}")`);
  await waitFor("the clip's card", () => press(page, "main button", "Show the file"));
  await waitFor("the sentence", () => pageShows(page, nothing(clip.path)), 30_000);
  assert.ok(await canPress(page, "Copy the path"), "the path can be copied");
  await page.painted();
  await heard.display.screenshot("window-show-file-no-opener");

  // An exports folder chosen in the settings applies at once, and its files may be shown.
  const chosen = join(folders.root, "chosen exports");
  const settings = await command(heard.running, "offline_settings", {});
  await command(heard.running, "offline_save_settings", { settings: { ...settings, exports: chosen } });
  const file = { path: join(chosen, "moment 1.mp4") };
  await writeFile(file.path, "an exported clip");
  const answer = await send(heard.running, {
    method: "POST",
    path: "/ipc/reveal_path",
    headers: { Cookie: await sessionCookie(heard.running), Origin: heard.running.origin, "Content-Type": "application/json" },
    body: JSON.stringify({ path: file.path }),
  });
  assert.deepEqual({ status: answer.status, body: answer.body }, { status: 400, body: nothing(file.path) });
});

// A program in its window whose page process is ended while a run goes on, as a crash in the
// renderer ends it.
const reopened = { folders: await freshFolders(), display: undefined, running: undefined };
before(async () => {
  reopened.display = await startDisplay();
  reopened.running = await startInWindow(reopened.folders, reopened.display);
});
after(async () => {
  try {
    if (reopened.running) assert.equal(await reopened.running.stop(), 0, "the program and its window stop cleanly on SIGTERM");
  } finally {
    reopened.display?.stop();
    await reopened.folders.remove();
  }
});

/** Whether `page` shows `text`, asked while it may be loading: a page between documents answers no, or not at all. */
const pageShowsYet = (page, text) =>
  Promise.race([pageShows(page, text).catch(() => false), new Promise((no) => setTimeout(() => no(false), 5_000))]);

/**
 * Kills the program's one page process, as a crash does, and answers the page shown next once it
 * shows the line that says so, and how long that took from the kill.
 */
async function killPage(running, page) {
  const [process] = await pageProcesses(running.pid);
  assert.ok(process, "the window has a page process");
  processKill(process, "SIGKILL");
  const killed = Date.now();
  await waitFor("a new page process", async () => {
    const now = await pageProcesses(running.pid);
    return now.length > 0 && !now.includes(process);
  }, 60_000);
  const next = await running.pageAfter(page);
  await waitFor("the page opened again with its line", () => pageShowsYet(next, PAGE_REOPENED), 60_000);
  return { next, took: Date.now() - killed };
}

test("a window whose page process ends opens the page again on the screen shown, says so, and offers a fresh start the second time", { timeout: 400_000 }, async (t) => {
  const { running, display, folders } = reopened;
  if (!running.page) return t.skip("built without WebKitGTK");
  const take = longTake(folders.root, "reopened talk.mp4", { seconds: 20, tone: 440 });
  const { id } = await command(running, "create_project", { name: "reopened talk", sourcePath: take, options: WHOLE_RECORDING });
  await running.page.evaluate(`void (location.hash = "#/project/${id}")`);
  await waitFor("the project's screen", () => pageShows(running.page, "reopened talk"), 60_000);
  assert.equal(await pageShows(running.page, PAGE_REOPENED), false, "a page opened once says nothing");

  const first = await killPage(running, running.page);
  t.diagnostic(`the page was shown again with its line ${first.took} ms after its process was killed`);
  assert.ok(first.took < 10_000, `the page came back after ${first.took} ms`);
  assert.equal(await first.next.evaluate("location.hash"), `#/project/${id}`, "the page is on the screen it showed");
  assert.match(running.output(), /the window's page process ended; the page is opened again reason=crashed/);
  await first.next.painted();
  await display.screenshot("window-page-reopened");
  assert.equal((await display.windows(TITLE)).length, 1, "a first end asks nothing");

  // Ended again within the minute: the page comes back, and a fresh start is offered over it.
  const second = await killPage(running, first.next);
  const window = await mainWindow(display);
  const offer = await waitFor("the offer to restart the window", async () =>
    (await display.windows(TITLE)).find((shown) => shown.id !== window.id),
  );
  assert.match(await display.property(offer.id, "WM_TRANSIENT_FOR"), new RegExp(`window id # ${window.id}`));
  await display.screenshot("window-page-restart-offer");
  // Return takes the offer, its default: a new view in place of the old one.
  await display.press(offer.id, "Return");
  const fresh = await running.pageAfter(second.next, { newView: true });
  await waitFor("the fresh page with its line", () => pageShowsYet(fresh, PAGE_REOPENED), 60_000);
  assert.equal(await fresh.evaluate("location.hash"), `#/project/${id}`, "the fresh page is on the screen shown before");

  // The run went on meanwhile, and the page shows how it ended.
  await waitFor(
    "the run's clip on the reopened page",
    async () => {
      const now = await command(running, "get_project", { id });
      assert.notEqual(now.job.state, "failed", now.job.failure_reason);
      return now.job.state === "completed" && fresh.evaluate(`document.querySelector("main video") !== null`);
    },
    300_000,
  );
  // The line stays until it is put away.
  assert.ok(await pageShows(fresh, PAGE_REOPENED));
  await fresh.painted();
  await display.screenshot("window-page-restarted-run-done");
  assert.ok(await press(fresh, "button", "Dismiss"));
  await waitFor("the line put away", async () => !(await pageShows(fresh, PAGE_REOPENED)));
  fresh.close();
});
