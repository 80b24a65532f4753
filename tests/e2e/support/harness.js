// Starts the built program in fresh folders, and the system's chromium against it.
// Nothing is built here: the program must already be there.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import { chromium } from "playwright-core";
import { MODEL_NAMES } from "./model-server.js";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.env.QUESK_DESKTOP ?? resolve(here, "../../../build/bin/quesk-desktop");
// QUESK_SHOTS puts the screenshots somewhere else, outside the repository.
const outputFolder = process.env.QUESK_SHOTS ?? resolve(here, "../output");

const APP_ID = "app.quesk.desktop.offline";
const LAUNCH_LINE = /http:\/\/127\.0\.0\.1:(\d+)\/_open\?t=\S+/;

/** Empty data and cache folders for one or more runs of the program; `remove` deletes them. */
export async function freshFolders() {
  const root = await mkdtemp(join(tmpdir(), "quesk-e2e-"));
  const dataHome = join(root, "data");
  const appData = join(dataHome, APP_ID);
  return {
    root,
    dataHome,
    cacheHome: join(root, "cache"),
    appData,
    library: join(appData, "library"),
    // Retried: the window's WebKit helpers may still be writing their caches as they end.
    remove: () => rm(root, { recursive: true, force: true, maxRetries: 10 }),
  };
}

/** A project record that reads, as the program keeps it: a finished job and no clips. */
export function projectRecord(id, name) {
  return {
    id,
    name,
    source_path: "",
    source_filename: "talk.mp4",
    options: { preset: "podcast", caption_style: "spotlight", pace: "natural", clip_count: 5, preview: false },
    created_at_ms: 17,
    job: {
      engine_job_id: "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f",
      state: "completed",
      working_directory: "/j",
      processing_ms: 0,
      source_duration_ms: 0,
    },
    clips: [],
    sync: { state: "local" },
  };
}

/** Writes `record` to `file`, making its folders. */
export async function writeJson(file, record) {
  await mkdir(dirname(file), { recursive: true });
  await writeFile(file, JSON.stringify(record, null, 2));
}

/**
 * A machine that has been set up: small model files in the models folder and a
 * model table naming their digests; answers the table's path.
 */
async function setUpModels(folders) {
  const models = join(folders.appData, "models");
  await mkdir(models, { recursive: true });
  const table = [];
  for (const name of MODEL_NAMES) {
    const content = `test model ${name}`;
    await writeFile(join(models, name), content);
    table.push({ name, url: `http://127.0.0.1:9/${name}`, sha256: createHash("sha256").update(content).digest("hex") });
  }
  const file = join(folders.root, "models.json");
  await writeFile(file, JSON.stringify(table));
  return file;
}

/**
 * Starts the program on `folders` and waits for the address it prints.
 * `env` adds variables (e.g. prepared dialog answers); `args` go to the program.
 * Unless `env` names a model table of its own, the models are already in place.
 */
export async function startProgram(folders, env = {}, args = []) {
  const models = env.QUESK_MODEL_TABLE ? {} : { QUESK_MODEL_TABLE: await setUpModels(folders) };
  const child = spawn(program, args, {
    // No window unless a test gives a display of its own.
    env: {
      ...process.env,
      DISPLAY: "",
      WAYLAND_DISPLAY: "",
      XDG_DATA_HOME: folders.dataHome,
      XDG_CACHE_HOME: folders.cacheHome,
      ...models,
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = once(child, "exit");
  const lines = createInterface({ input: child.stdout });

  // Every launch address printed, in order: a restart prints a new one.
  const addresses = [];
  const waiting = [];
  let output = "";
  lines.on("line", (line) => {
    output += line + "\n";
    const match = LAUNCH_LINE.exec(line);
    if (!match) return;
    addresses.push(match[0]);
    for (const look of waiting.splice(0)) look();
  });
  const nthAddress = (n) =>
    new Promise((found, failed) => {
      const look = () => (n < addresses.length ? found(addresses[n]) : waiting.push(look));
      look();
      exited.then(
        ([code]) => failed(new Error(`${program} ended (${code}) before printing address ${n + 1}:\n${stderr}`)),
        (error) => failed(new Error(`${program} could not be started (build it with scripts/build): ${error.message}`)),
      );
    });
  const launchAddress = await nthAddress(0);
  const url = new URL(launchAddress);
  return {
    launchAddress,
    origin: url.origin,
    host: url.host,
    port: Number(url.port),
    pid: child.pid,
    /** What the program printed so far: its log and its addresses. */
    output: () => output,
    /** The next launch address the same process prints, after a restart. */
    nextAddress: () => nthAddress(addresses.length),
    /** Waits for the program to end by itself and answers its exit code (or signal). */
    async ended() {
      const [code, signal] = await exited;
      return signal ?? code;
    },
    /** Sends SIGTERM and answers the exit code; a program still there after a minute is killed and answers "SIGKILL". */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      const late = setTimeout(() => child.kill("SIGKILL"), 60_000);
      try {
        return await this.ended();
      } finally {
        clearTimeout(late);
      }
    },
  };
}

/**
 * One HTTP request to the program with exactly the headers given (Host included),
 * answering status, headers and body text. An event stream is answered as soon
 * as its header comes, and closed.
 */
export function send(running, { method = "GET", path, headers = {}, body }) {
  return new Promise((answered, failed) => {
    const outgoing = request(
      { host: "127.0.0.1", port: running.port, method, path, headers: { Host: running.host, ...headers } },
      (response) => {
        if (response.headers["content-type"] === "text/event-stream") {
          answered({ status: response.statusCode, headers: response.headers, body: "" });
          response.destroy();
          return;
        }
        let text = "";
        response.setEncoding("utf8");
        response.on("data", (chunk) => (text += chunk));
        response.on("end", () => answered({ status: response.statusCode, headers: response.headers, body: text }));
      },
    );
    outgoing.on("error", failed);
    outgoing.end(body);
  });
}

/** The "name=value" cookie that the launch address hands out. */
export async function sessionCookie(running) {
  const url = new URL(running.launchAddress);
  const answer = await send(running, { path: url.pathname + url.search });
  const [cookie] = answer.headers["set-cookie"] ?? [];
  if (answer.status !== 303 || !cookie) throw new Error(`the launch address answered ${answer.status} without a cookie`);
  return cookie.split(";")[0];
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
    ],
    headless: true,
  });
}

/**
 * A new page in its own context that has opened the launch address and shows
 * the home screen, or with `setup` the setup screen of a machine without its models.
 * `beforeLoad(page)` runs before the first request, for waits that must start early;
 * `colorScheme` ("light" or "dark") is the appearance the system asks for.
 */
export async function openApp(
  browser,
  running,
  { viewport = { width: 1240, height: 860 }, beforeLoad, setup = false, colorScheme = "light" } = {},
) {
  const context = await browser.newContext({ viewport, colorScheme });
  const page = await context.newPage();
  const failures = [];
  page.on("pageerror", (error) => failures.push(error.message));
  await beforeLoad?.(page);
  await page.goto(running.launchAddress);
  // The first screen waits for the start-up checks, which are slow on a loaded machine.
  const firstScreen = setup ? page.getByRole("button", { name: "Browse projects" }) : page.getByRole("navigation", { name: "Main" });
  await firstScreen.waitFor({ timeout: 90_000 });
  return { page, context, failures };
}

/**
 * Installs the models from the setup screen. The test server's files are verified but are no
 * models, so the step says that some components do not load.
 */
export async function installComponents(page) {
  await page.getByRole("button", { name: "Install components" }).click();
  await page.getByRole("button", { name: "Some components do not load" }).waitFor({ timeout: 60_000 });
}

/** Ends a test's run: closes the browser, stops the program, closes its local servers, removes its folders. */
export async function stopRun({ browser, running, servers = [], folders }) {
  await browser.close();
  await running.stop();
  for (const server of servers) await server.close();
  await folders.remove();
}

/** Where the screenshot `name` goes: under output/ (or QUESK_SHOTS). */
export const shotPath = (name) => join(outputFolder, `${name}.png`);

/** Saves a screenshot under output/ (or QUESK_SHOTS) and answers its path. */
export async function screenshot(page, name) {
  await mkdir(outputFolder, { recursive: true });
  const path = shotPath(name);
  await page.screenshot({ path, fullPage: true });
  return path;
}

/** Calls a command through the page's bridge: {ok, value} or {ok: false, error} with the text it threw. */
export function invoke(page, name, args) {
  return page.evaluate(
    ([name, args]) =>
      window.__QUESK__.invoke(name, args).then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      ),
    [name, args],
  );
}

/**
 * One program and one browser for the tests of a file, on `folders`: started before the
 * first test (after `prepare()`), stopped with the folders removed after the last.
 * Read `running` and `browser` from the answer once the tests run.
 */
export function programForFile(folders, { prepare } = {}) {
  const shared = { running: undefined, browser: undefined };
  before(async () => {
    await prepare?.();
    shared.running = await startProgram(folders);
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.running?.stop();
    await folders.remove();
  });
  return shared;
}

/** How bright (0 black, 1 white) the colour that fills the page is. */
export const pageLuminance = (page) =>
  page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const paint = canvas.getContext("2d");
    paint.fillStyle = getComputedStyle(document.body).backgroundColor;
    paint.fillRect(0, 0, 1, 1);
    const [r, g, b] = paint.getImageData(0, 0, 1, 1).data;
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });
