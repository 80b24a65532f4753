// The program in its own WebKitGTK window on a virtual X display of the test's
// own. The page inside the window is reached through WebKit's remote inspector
// (WEBKIT_INSPECTOR_HTTP_SERVER), the window itself through X tools.
import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir, readdir, readFile } from "node:fs/promises";
import { createServer } from "node:net";
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as delay } from "node:timers/promises";
import { promisify } from "node:util";
import { ws as WebSocket } from "playwright-core/lib/utilsBundle";
import { shotPath, startProgram } from "./harness.js";

const run = promisify(execFile);

/** Polls `check` until it answers something truthy, and answers that; fails after `timeout` ms saying `what`. */
export async function waitFor(what, check, timeout = 30_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`waited ${timeout} ms for ${what}`);
    await new Promise((wait) => setTimeout(wait, 100));
  }
}

/**
 * Keeps every core busy, at the niceness the program's runs and exports work at beside the
 * window, as a run or an export does, until test `t` ends; answers a function that stops it sooner.
 */
export function busyMachine(t) {
  const spinners = Array.from({ length: availableParallelism() }, () =>
    spawn("nice", ["-n", "10", "sh", "-c", "while :; do :; done"], { stdio: "ignore" }),
  );
  const stop = () => {
    for (const spinner of spinners) spinner.kill("SIGKILL");
  };
  // A test that times out leaves its body waiting: the load ends with the test all the same.
  t.after(stop);
  return stop;
}

/**
 * A virtual X server; the server picks a free display number and writes it to descriptor 3.
 * With `windowManager`, openbox manages its windows as a desktop's window manager does.
 */
export async function startDisplay({ windowManager = false } = {}) {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const [number] = await once(createInterface({ input: server.stdio[3] }), "line");
  const name = `:${number.trim()}`;
  const env = { ...process.env, DISPLAY: name };
  const x = (program, args) => run(program, args, { env });
  let manager;
  if (windowManager) {
    // Started again should it end before it manages the screen; what it said is kept for the failure.
    let said = "";
    const startManager = () => {
      manager = spawn("openbox", ["--sm-disable"], { env, stdio: ["ignore", "ignore", "pipe"] });
      manager.stderr.on("data", (piece) => (said = (said + piece).slice(-2000)));
      return manager;
    };
    startManager();
    // Ready once it has marked the root window as managed.
    await waitFor(
      "the window manager",
      async () => {
        if (manager.exitCode !== null || manager.signalCode !== null) {
          said += `\n(openbox ended: ${manager.signalCode ?? manager.exitCode})`;
          startManager();
        }
        const { stdout } = await x("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"]).catch(() => ({ stdout: "" }));
        return stdout.includes("window id #");
      },
      90_000,
    ).catch((error) => {
      throw new Error(`${error.message}; openbox said: ${said.trim() || "nothing"}`);
    });
  }
  return {
    name,
    /** The X windows titled `title` that are on the screen (in a window manager's frame or not), with their ids and sizes. */
    async windows(title) {
      const { stdout } = await x("xwininfo", ["-root", "-tree"]);
      const shown = [];
      for (const line of stdout.split("\n").filter((entry) => entry.includes(`"${title}"`))) {
        const [, id, width, height] = /(0x[0-9a-f]+) .* (\d+)x(\d+)\+/.exec(line);
        // A window may go between the two questions.
        const { stdout: state } = await x("xwininfo", ["-id", id]).catch(() => ({ stdout: "" }));
        if (state.includes("IsViewable")) shown.push({ id, width: Number(width), height: Number(height) });
      }
      return shown;
    },
    /** One X property of a window as xprop prints it. */
    property: async (id, name) => (await x("xprop", ["-id", id, name])).stdout,
    /** Gives the window the keyboard and presses `keys` (xdotool's names, e.g. "ctrl+q"). */
    async press(id, keys) {
      await x("xdotool", ["windowfocus", "--sync", id]);
      await x("xdotool", ["key", "--clearmodifiers", keys]);
    },
    /** Types `text` into the window that has the keyboard, key by key. */
    type: (text) => x("xdotool", ["type", "--delay", "20", text]),
    /**
     * Answers the GTK file chooser `id` with `path`, as a user typing it would:
     * the location field (Ctrl+L), the path, then Enter until the chooser goes
     * (the first may only take the field's completion).
     */
    async choose(id, path) {
      await this.press(id, "ctrl+l");
      await x("xdotool", ["type", "--delay", "20", path]);
      const shown = async () => (await x("xwininfo", ["-id", id]).catch(() => ({ stdout: "" }))).stdout.includes("IsViewable");
      await waitFor("the chooser to take the path", async () => {
        if (!(await shown())) return true;
        await this.press(id, "Return").catch(() => undefined);
        await new Promise((wait) => setTimeout(wait, 500));
        return !(await shown());
      });
    },
    /** Clicks the left button at `point` of the screen, as a hand does. */
    async click(point) {
      await x("xdotool", ["mousemove", "--sync", String(point.x), String(point.y)]);
      await x("xdotool", ["click", "1"]);
    },
    /** Moves the window `id` to `x`, `y` on the screen. */
    move: (id, left, top) => x("xdotool", ["windowmove", "--sync", id, String(left), String(top)]),
    /** Where the window `id` is on the screen. */
    async origin(id) {
      const { stdout } = await x("xwininfo", ["-id", id]);
      const at = (axis) => Number(new RegExp(`Absolute upper-left ${axis}:\\s+(-?\\d+)`).exec(stdout)[1]);
      return { x: at("X"), y: at("Y") };
    },
    /** Drags with the mouse from one point of the screen to another as a hand does: pressed, moved in steps, let go. */
    async drag(from, to) {
      await x("xdotool", ["mousemove", "--sync", String(from.x), String(from.y)]);
      await x("xdotool", ["mousedown", "1"]);
      // Then a few small moves over the target, which answers each before it is dropped on.
      const steps = 20;
      for (let step = 1; step <= steps + 5; step++) {
        const along = Math.min(step, steps) / steps;
        const at = (axis) => String(Math.round(from[axis] + (to[axis] - from[axis]) * along) + (step > steps ? step % 2 : 0));
        await x("xdotool", ["mousemove", at("x"), at("y")]);
        await new Promise((wait) => setTimeout(wait, 100));
      }
      await x("xdotool", ["mouseup", "1"]);
    },
    /** Starts `program` with `args` on this display; answers the child. */
    start: (program, args) => spawn(program, args, { env, stdio: "ignore" }),
    /** Saves the whole display as the screenshot `name` and answers its path. */
    async screenshot(file) {
      const path = shotPath(file);
      await mkdir(dirname(path), { recursive: true });
      await run("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "x11grab", "-i", name, "-frames:v", "1", path]);
      return path;
    },
    stop() {
      manager?.kill();
      server.kill();
    },
  };
}

/**
 * A sound server of the test's own: PulseAudio with one null sink, whose monitor
 * hears what is played. `env` points programs at it.
 */
export async function startSound(folder) {
  const socket = join(folder, "pulse-native");
  const runtime = join(folder, "pulse-runtime");
  await mkdir(runtime, { recursive: true });
  const env = { ...process.env, PULSE_SERVER: `unix:${socket}`, XDG_RUNTIME_DIR: runtime, HOME: runtime };
  const server = spawn(
    "pulseaudio",
    [
      "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=true", "-n",
      "--load=module-null-sink sink_name=heard",
      `--load=module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    ],
    { env, stdio: "ignore" },
  );
  const pactl = (...args) => run("pactl", args, { env });
  await waitFor("the sound server", () => pactl("info").then(() => true, () => false));
  return {
    env: { PULSE_SERVER: env.PULSE_SERVER },
    /** The streams playing into the sink, as pactl lists them. */
    playing: async () => (await pactl("list", "short", "sink-inputs")).stdout.trim(),
    /**
     * Records the sink for `seconds` and answers the loudest and the mean level in dB; with
     * `above` (Hz), only of the sound above that pitch (four high-pass filters, 48 dB an octave).
     */
    async level(seconds, { above } = {}) {
      const filters = [...(above ? Array(4).fill(`highpass=f=${above}`) : []), "volumedetect"].join(",");
      const { stderr } = await run(
        "ffmpeg",
        ["-hide_banner", "-nostdin", "-f", "pulse", "-i", "heard.monitor", "-t", String(seconds), "-af", filters, "-f", "null", "-"],
        { env },
      );
      const read = (what) => {
        const value = new RegExp(`${what}: (-?[\\d.]+) dB`).exec(stderr)?.[1];
        return value === undefined ? -Infinity : Number(value);
      };
      return { max: read("max_volume"), mean: read("mean_volume") };
    },
    stop: () => server.kill(),
  };
}

function freePort() {
  return new Promise((found, failed) => {
    const server = createServer();
    server.on("error", failed);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => found(port));
    });
  });
}

// The longest a page takes over what it is asked (a seek watched for 10 s is the longest); a page that
// answers nothing for this long has lost its process, and its view is inspected again.
const PAGE_ANSWER_MS = 30_000;

class NoAnswer extends Error {
  constructor() {
    super(`the page answered nothing in ${PAGE_ANSWER_MS} ms`);
  }
}

/**
 * A connection to the page inspected at `socketPath`, once the inspector has announced its target;
 * null when it announces none (no page process shows the view yet).
 */
async function inspectPage(inspector, socketPath) {
  const socket = new WebSocket(`ws://${inspector}${socketPath}`);
  const pending = new Map();
  let next = 1;
  let targetCreated;
  const target = new Promise((created) => (targetCreated = created));
  socket.on("message", (data) => {
    const message = JSON.parse(String(data));
    if (message.method === "Target.targetCreated") targetCreated(message.params.targetInfo.targetId);
    if (message.method !== "Target.dispatchMessageFromTarget") return;
    const inner = JSON.parse(message.params.message);
    pending.get(inner.id)?.(inner);
    pending.delete(inner.id);
  });
  // A page whose window closes answers nothing more: what it was asked fails.
  socket.on("close", () => {
    for (const [id, answer] of pending) answer({ error: { message: `the page's inspector closed before answering (call ${id})` } });
    pending.clear();
  });
  await once(socket, "open");
  const targetId = await Promise.race([target, delay(5_000)]);
  if (!targetId) {
    socket.close();
    return null;
  }
  return {
    call: (method, params) =>
      new Promise((answered, failed) => {
        const id = next++;
        pending.set(id, (reply) => {
          if (reply.error) return failed(new Error(`${method}: ${reply.error.message}`));
          if (reply.result.wasThrown) return failed(new Error(`${method}: ${reply.result.result.description}`));
          answered(reply.result.result);
        });
        socket.send(
          JSON.stringify({
            id,
            method: "Target.sendMessageToTarget",
            params: { targetId, message: JSON.stringify({ id, method, params }) },
          }),
        );
      }),
    close: () => socket.close(),
  };
}

/**
 * The page shown in the window, once it has loaded from the program's own address, in another
 * view than the one inspected at `otherThan`: `evaluate(source)` runs an expression (a promise is
 * awaited) and answers its value. The page's target is announced as the inspector connects; one
 * connected while no page process shows the view is not, and is connected again. A page process
 * that ends (WebKit's compositor can crash on a busy machine) leaves what it was asked unanswered:
 * the view is then inspected again, in the process the window opened the page in, and asked again.
 */
async function windowPage(inspector, origin, otherThan = undefined) {
  const socketPath = await waitFor("the window's page in the inspector", async () => {
    const listing = await fetch(`http://${inspector}/`).then(
      (answer) => answer.text(),
      () => "",
    );
    // Each target is a row with its address, then the socket that inspects it.
    const sockets = listing
      .split("<tr>")
      .filter((entry) => entry.includes(origin))
      .map((row) => /\/socket\/\d+\/\d+\/WebPage/.exec(row)?.[0]);
    return sockets.find((found) => found && found !== otherThan);
    // A loaded machine starts several windows' web processes at once: the limit only stops a window that never comes.
  }, 120_000);
  const inspect = () => waitFor("the window's page to be inspected", () => inspectPage(inspector, socketPath), 120_000);
  let connection = await inspect();
  /** Answers what `steps` asks of the page, asking the view's page again once if its process has ended. */
  const ask = async (steps) => {
    for (let again = false; ; again = true) {
      const asked = connection;
      let timer;
      const silent = new Promise((_, failed) => (timer = setTimeout(() => failed(new NoAnswer()), PAGE_ANSWER_MS)));
      try {
        return await Promise.race([steps(asked.call), silent]);
      } catch (failure) {
        if (!(failure instanceof NoAnswer) || again) throw failure;
        asked.close();
        connection = await inspect();
      } finally {
        clearTimeout(timer);
      }
    }
  };
  return {
    socketPath,
    evaluate: (source) =>
      ask(async (call) => {
        const promise = await call("Runtime.evaluate", { expression: `(async () => (${source}))()` });
        return (await call("Runtime.awaitPromise", { promiseObjectId: promise.objectId, returnByValue: true })).value;
      }),
    /** Waits until the page has drawn what it shows now (two frames), so that a screenshot holds it. */
    painted() {
      return this.evaluate("new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)))");
    },
    /**
     * Clicks the first element matching `selector` whose text is `text`, after answering: the
     * page waits while a dialog it opens is shown, and the inspector's answers with it.
     */
    clickLater: (selector, text) =>
      ask(async (call) => {
        const find = `[...document.querySelectorAll(${JSON.stringify(selector)})].find((element) => element.textContent.trim() === ${JSON.stringify(text)})`;
        if (!(await call("Runtime.evaluate", { expression: `${find} !== undefined`, returnByValue: true })).value)
          throw new Error(`the page has no ${selector} "${text}"`);
        await call("Runtime.evaluate", { expression: `void setTimeout(() => ${find}.click(), 100)` });
      }),
    close: () => connection.close(),
  };
}

/**
 * Starts the program on `folders` with its window on `display` and answers the
 * running program (as `startProgram` does) with `page`, the page in its window, and
 * `pageAfter(page)`, the page shown once `page`'s process has ended: in the same view, or with
 * `{ newView: true }` in the view that took its place. The inspector tells a connection to a
 * page of nothing after its process ends.
 */
export async function startInWindow(folders, display, env = {}) {
  const inspector = `127.0.0.1:${await freePort()}`;
  const running = await startProgram(folders, {
    DISPLAY: display.name,
    WAYLAND_DISPLAY: "",
    WEBKIT_INSPECTOR_HTTP_SERVER: inspector,
    ...env,
  });
  if (running.output().includes("this build has no window")) return { ...running, page: null };
  const page = await windowPage(inspector, running.origin);
  return {
    ...running,
    page,
    pageAfter(gone, { newView = false } = {}) {
      gone.close();
      return windowPage(inspector, running.origin, newView ? gone.socketPath : undefined);
    },
  };
}

/** The parent of process `id`, or none once it has gone. */
async function parentOf(id) {
  const stat = await readFile(`/proc/${id}/stat`, "utf8").catch(() => "");
  // The fields after the name, which may hold spaces: state, then parent.
  return stat ? Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) : undefined;
}

/** The ids of the live WebKit page processes that the program `program` started (through WebKit's sandbox or not). */
export async function pageProcesses(program) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const status = await readFile(`/proc/${entry}/status`, "utf8").catch(() => "");
    if (!/^Name:\s+WebKitWebProces/m.test(status) || /^State:\s+Z/m.test(status)) continue;
    for (let above = await parentOf(entry); above > 1; above = await parentOf(above)) {
      if (above === program) {
        found.push(Number(entry));
        break;
      }
    }
  }
  return found;
}
