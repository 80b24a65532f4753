// CPU and memory of the page while one 1080×1920 clip plays in its tile on the project screen:
// in the program's window as built (composited with GL), in the window without compositing and
// with its layers painted on the CPU (WebKit's own switches), and the same page in Chromium, one
// after the other in one run on the same display and sound server. "fps" is the video frames the
// page was shown a second; "played" how fast the clip's time went against the clock.
// Run: node bench/window/playback.mjs (after scripts/build). SECONDS=20 measures longer.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { readFile, readdir } from "node:fs/promises";
import { loadavg } from "node:os";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { freshFolders, send, sessionCookie, startProgram } from "../../tests/e2e/support/harness.js";
import { pageProcesses, startDisplay, startInWindow, startSound, waitFor } from "../../tests/e2e/support/window.js";

// Chromium is driven as the browser tests drive it, headed on the test display here.
const { chromium } = createRequire(new URL("../../tests/e2e/package.json", import.meta.url))("playwright-core");

const MEASURED_S = Number(process.env.SECONDS ?? 12);
const WARM_UP_S = 3;
const CLOCK_TICKS = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const PAGE_SIZE = Number(execFileSync("getconf", ["PAGESIZE"], { encoding: "utf8" }));

// The options of a project whose one clip is the whole recording, left as it is.
const WHOLE_RECORDING = {
  preset: "podcast", caption_style: "spotlight", pace: "natural", model: "large-v3", translate: [],
  aspect_ratios: ["9:16"], clip_length: "full", subject_tracking: false, captions: false, transcribe: false,
  clip_count: 1, clip_ranges: [], combine_clip_ranges: false, pin_first_speaker: false, describe_clips: false,
  preview: false,
};

/** A phone's upright recording: a busy moving picture at 1080×1920, 30 frames a second, with a tone. */
function uprightRecording(folder) {
  const path = join(folder, "upright talk.mp4");
  execFileSync("ffmpeg", [
    "-v", "error", "-nostdin", "-y",
    "-f", "lavfi", "-i", "testsrc2=s=1080x1920:r=30,noise=alls=4:allf=t",
    "-f", "lavfi", "-i", "sine=f=440",
    "-t", "40", "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-c:a", "aac", `file:${path}`,
  ]);
  return path;
}

/** The CPU time (s) and resident memory (bytes, now and at most) of process `id`. */
async function usage(id) {
  const stat = await readFile(`/proc/${id}/stat`, "utf8").catch(() => "");
  const status = await readFile(`/proc/${id}/status`, "utf8").catch(() => "");
  if (!stat) return { cpu: 0, resident: 0, peak: 0 };
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)?.[1] ?? 0) * 1024;
  const cpu = (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
  return { cpu, resident: Number(fields[21]) * PAGE_SIZE, peak: kib("VmHWM") };
}

/** The processes whose command line names `pattern` and descend from `ancestor`. */
async function processesUnder(ancestor, pattern) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const line = (await readFile(`/proc/${entry}/cmdline`, "utf8").catch(() => "")).replaceAll("\0", " ");
    if (!pattern.test(line)) continue;
    for (let id = Number(entry); id > 1; ) {
      const stat = await readFile(`/proc/${id}/stat`, "utf8").catch(() => "");
      if (!stat) break;
      id = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (id === ancestor) {
        found.push(Number(entry));
        break;
      }
    }
  }
  return found;
}

/** Starts counting the page's frames and the video's presented frames (`evaluate` runs an expression in the page). */
const startCounting = (evaluate) =>
  evaluate(`(() => {
    const video = document.querySelector("main video");
    const counts = (window.benchCounts = { frames: [], presented: 0, on: true, quality: video.getVideoPlaybackQuality?.() });
    const tick = (now) => { counts.frames.push(now); if (counts.on) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    if (video.requestVideoFrameCallback) {
      const presented = () => { counts.presented++; if (counts.on) video.requestVideoFrameCallback(presented); };
      video.requestVideoFrameCallback(presented);
    }
    counts.startTime = video.currentTime;
    return true;
  })()`);

const stopCounting = (evaluate) =>
  evaluate(`(() => {
    const video = document.querySelector("main video");
    const counts = window.benchCounts;
    counts.on = false;
    const quality = video.getVideoPlaybackQuality?.();
    const gaps = counts.frames.slice(1).map((now, i) => now - counts.frames[i]).sort((a, b) => a - b);
    return {
      played: video.currentTime - counts.startTime,
      paused: video.paused,
      presented: video.requestVideoFrameCallback ? counts.presented : null,
      shown: quality && counts.quality ? quality.totalVideoFrames - counts.quality.totalVideoFrames : null,
      dropped: quality && counts.quality ? quality.droppedVideoFrames - counts.quality.droppedVideoFrames : null,
      p50: gaps[Math.floor(gaps.length * 0.5)] ?? null,
      p95: gaps[Math.floor(gaps.length * 0.95)] ?? null,
      longest: gaps.at(-1) ?? null,
      size: video.videoWidth + "x" + video.videoHeight,
      tile: Math.round(video.getBoundingClientRect().width) + "x" + Math.round(video.getBoundingClientRect().height),
    };
  })()`);

/**
 * Plays the tile from its start (`play` clicks it as a hand does) and measures, once it has played
 * for a while, the CPU of `processes` (groups of ids by name) and the page's frames.
 */
async function measurePlaying(evaluate, play, processes) {
  await waitFor("the clip's tile", () => evaluate(`document.querySelector("main video")?.readyState >= 2`), 120_000);
  await play();
  await waitFor("the tile to play", () => evaluate(`document.querySelector("main video").currentTime > 0.5`), 60_000);
  await delay(WARM_UP_S * 1000);
  const groups = Object.entries(await processes());
  const before = await Promise.all(groups.map(([, ids]) => Promise.all(ids.map(usage))));
  const started = performance.now();
  await startCounting(evaluate);
  await delay(MEASURED_S * 1000);
  const frames = await stopCounting(evaluate);
  const seconds = (performance.now() - started) / 1000;
  const after = await Promise.all(groups.map(([, ids]) => Promise.all(ids.map(usage))));
  const figures = {};
  groups.forEach(([name], g) => {
    const cpu = after[g].reduce((sum, now, i) => sum + now.cpu - before[g][i].cpu, 0);
    figures[name] = {
      cpu: (100 * cpu) / seconds,
      resident: after[g].reduce((sum, now) => sum + now.resident, 0),
      peak: after[g].reduce((sum, now) => sum + now.peak, 0),
    };
  });
  return { figures, frames, seconds };
}

const rows = [];
const mb = (bytes) => (bytes / 1e6).toFixed(0);
function report(name, { figures, frames, seconds }) {
  for (const [what, { cpu, resident, peak }] of Object.entries(figures)) {
    rows.push([`${name}: ${what}`, cpu.toFixed(0), mb(resident), mb(peak), "", ""]);
  }
  const presented = frames.presented ?? frames.shown;
  rows.push([
    `${name}: playback`,
    "",
    "",
    "",
    presented === null ? "n/a" : (presented / seconds).toFixed(1),
    `${(frames.played / seconds).toFixed(2)}x, rAF p50 ${frames.p50?.toFixed(1)} p95 ${frames.p95?.toFixed(1)} max ${frames.longest?.toFixed(0)} ms, dropped ${frames.dropped ?? "n/a"}, ${frames.size} in ${frames.tile}`,
  ]);
}

async function main() {
  const folders = await freshFolders();
  const display = await startDisplay({ windowManager: true });
  const sound = await startSound(folders.root);
  try {
    const recording = uprightRecording(folders.root);
    // The project and its clip, made once by the engine without a window.
    const maker = await startProgram(folders, {});
    let projectId;
    let clipPath;
    try {
      const cookie = await sessionCookie(maker);
      const call = async (name, body) => {
        const answer = await send(maker, {
          method: "POST",
          path: `/ipc/${encodeURIComponent(name)}`,
          headers: { Cookie: cookie, Origin: maker.origin, "Content-Type": "application/json" },
          body: JSON.stringify(body),
        });
        if (answer.status !== 200) throw new Error(`${name}: ${answer.body}`);
        return JSON.parse(answer.body);
      };
      ({ id: projectId } = await call("create_project", { name: "upright talk", sourcePath: recording, options: WHOLE_RECORDING }));
      const project = await waitFor(
        "the clip",
        async () => {
          const now = await call("get_project", { id: projectId });
          if (now.job.state === "failed") throw new Error(now.job.failure_reason);
          return now.job.state === "completed" && now.clips.length > 0 && now;
        },
        600_000,
      );
      clipPath = project.clips[0].path;
    } finally {
      await maker.stop();
    }
    const clipSize = execFileSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height,r_frame_rate", "-of", "csv=p=0", clipPath], { encoding: "utf8" }).trim();

    // The window as built, then with what GL does drawn otherwise, as WebKit's own switches say.
    const ways = [
      ["window as built", {}],
      ["window, compositing off", { WEBKIT_DISABLE_COMPOSITING_MODE: "1" }],
      ["window, layers painted by Skia on the CPU", { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" }],
      ["window, video converted on the CPU", { WEBKIT_GST_DISABLE_GL_SINK: "1" }],
    ];
    for (const [name, env] of ways) {
      const running = await startInWindow(folders, display, { ...sound.env, ...env });
      try {
        const { page } = running;
        await page.evaluate(`void (location.hash = "#/project/${projectId}")`);
        const evaluate = (source) => page.evaluate(source);
        const play = async () => {
          const [window] = await display.windows("QueskCut Offline");
          const at = await display.origin(window.id);
          const box = await page.evaluate(`(() => {
            const box = document.querySelector("main video").getBoundingClientRect();
            return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
          })()`);
          await display.click({ x: at.x + box.x, y: at.y + box.y });
        };
        const processes = async () => ({
          "page process": await pageProcesses(running.pid),
          "program (window, server)": [running.pid],
        });
        report(name, await measurePlaying(evaluate, play, processes));
        page.close();
      } finally {
        await running.stop();
      }
    }

    // The same page in Chromium on the same display, the program serving it without its window.
    const serving = await startProgram(folders, { DISPLAY: display.name }, ["--no-window"]);
    const browser = await chromium.launch({
      executablePath: "/usr/bin/chromium",
      headless: false,
      env: { ...process.env, DISPLAY: display.name, ...sound.env },
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
    });
    try {
      const context = await browser.newContext({ viewport: { width: 1240, height: 860 } });
      const page = await context.newPage();
      await page.goto(serving.launchAddress);
      await page.getByRole("navigation", { name: "Main" }).waitFor({ timeout: 120_000 });
      await page.evaluate((id) => void (location.hash = `#/project/${id}`), projectId);
      const evaluate = (source) => page.evaluate(source);
      const processes = async () => ({
        "page process (renderer)": await processesUnder(process.pid, /chromium.*--type=renderer(?!.*--extension-process)/),
        "browser, GPU and utility processes": await processesUnder(process.pid, /chromium(?!.*--type=renderer)/),
      });
      report("Chromium", await measurePlaying(evaluate, () => page.locator("main video").first().click(), processes));
    } finally {
      await browser.close();
      await serving.stop();
    }

    const [one, five, fifteen] = loadavg();
    console.log(`One ${clipSize} clip (${clipPath.split("/").at(-1)}) playing in its tile, ${MEASURED_S} s measured after ${WARM_UP_S} s;`);
    console.log(`load average ${one.toFixed(2)}, ${five.toFixed(2)}, ${fifteen.toFixed(2)} on ${execFileSync("nproc", { encoding: "utf8" }).trim()} cores`);
    console.log("".padEnd(62), "CPU %".padStart(7), "RSS MB".padStart(8), "peak MB".padStart(8), "fps".padStart(6), "  played, frame intervals");
    for (const [name, cpu, rss, peak, fps, more] of rows)
      console.log(name.padEnd(62), cpu.padStart(7), rss.padStart(8), peak.padStart(8), fps.padStart(6), ` ${more}`);
  } finally {
    sound.stop();
    display.stop();
    await folders.remove();
  }
}

await main();
