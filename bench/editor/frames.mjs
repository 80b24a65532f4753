// Frame times of the clip editor on a long clip, in the built program and
// Chromium, beside the page's idle frame interval measured in the same run.
// Run: node bench/editor/frames.mjs (after scripts/build).
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";
import { freshFolders, invoke, launchBrowser, openApp, startProgram } from "../../tests/e2e/support/harness.js";
import { PROJECT_ID, writeLongClip } from "./clip.mjs";

/** Starts counting the page's frames; `stopFrames` answers the intervals between them in ms. */
const startFrames = (page) =>
  page.evaluate(() => {
    const frames = (window.benchFrames = { at: [], on: true });
    const tick = (now) => {
      frames.at.push(now);
      if (frames.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });

const stopFrames = (page) =>
  page.evaluate(() => {
    const { at } = window.benchFrames;
    window.benchFrames.on = false;
    return at.slice(1).map((now, i) => now - at[i]);
  });

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

const rows = [];
function report(name, intervals, idle) {
  const p50 = percentile(intervals, 50);
  const p95 = percentile(intervals, 95);
  rows.push({ name, p50, p95, frames: intervals.length, idle });
}

/** Frame intervals while `work()` runs. */
async function framesDuring(page, work) {
  await startFrames(page);
  await work();
  return stopFrames(page);
}

/**
 * Watches the timeline and the stage from the next pointer release: answers, in ms after the
 * release, when the timeline last changed before going quiet for 500 ms and when the stage first redrew.
 */
const watchRelease = (page) =>
  page.evaluate(() => {
    const regions = {
      timeline: document.querySelector('[data-region="timeline"]'),
      stage: document.querySelector('[data-region="canvas"]'),
    };
    window.benchRelease = new Promise((resolve) => {
      let released = null;
      let timelineAt = null;
      let stageAt = null;
      let quiet;
      const settle = () => {
        clearTimeout(quiet);
        quiet = setTimeout(() => {
          observers.forEach((observer) => observer.disconnect());
          resolve({ timeline: timelineAt, stage: stageAt });
        }, 500);
      };
      const seen = (region) => () => {
        if (released === null) return;
        const after = performance.now() - released;
        if (region === "timeline") {
          timelineAt = after;
          settle();
        } else stageAt ??= after;
      };
      const observers = Object.entries(regions).map(([name, element]) => {
        const observer = new MutationObserver(seen(name));
        observer.observe(element, { subtree: true, childList: true, attributes: true, characterData: true });
        return observer;
      });
      regions.stage.addEventListener("seeked", seen("stage"), true);
      window.addEventListener(
        "pointerup",
        () => {
          released = performance.now();
          settle();
        },
        { capture: true, once: true },
      );
    });
  });

/** Drags the end grip of the first piece `px` to the left and back over many moves, then releases it. */
async function dragPieceEnd(page, px) {
  const timeline = page.getByRole("region", { name: "Timeline" });
  const grip = timeline.getByRole("separator", { name: /^End of piece/ }).first();
  await grip.scrollIntoViewIfNeeded();
  const box = await grip.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await watchRelease(page);
  const intervals = await framesDuring(page, async () => {
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - px, y, { steps: 60 });
    await page.mouse.move(x - px / 2, y, { steps: 30 });
  });
  await page.mouse.up();
  const release = await page.evaluate(() => window.benchRelease);
  return { intervals, release };
}

async function zoomTo(page, level) {
  const timeline = page.getByRole("region", { name: "Timeline" });
  const button = (name) => timeline.getByRole("button", { name });
  if (level === "fit") {
    while (await button("Zoom out").isEnabled()) await button("Zoom out").click();
  } else {
    while (await button("Zoom in").isEnabled()) await button("Zoom in").click();
  }
}

/** A brand kit with colours, capitals and a watermark picture, saved as the Brand Kit screen saves one. */
async function saveKit(page, folder) {
  const picture = join(folder, "mark.png");
  const made = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=magenta:s=256x256",
    "-frames:v", "1", "-f", "image2", "-c:v", "png", `file:${picture}`], { encoding: "utf8" });
  if (made.status !== 0) throw new Error(`ffmpeg failed: ${made.stderr}`);
  const fields = { name: "Studio", caption_style: "neon", text: "#fef3c7", highlight: "#22c55e", uppercase: true, scale: 1.2 };
  const saved = await invoke(page, "save_brand_kit", { kit: null, fields, logo: picture, music: null });
  if (!saved.ok) throw new Error(saved.error);
}

/** Frame intervals from pressing "Apply to this clip" in the Brand panel until the watermark is on the stage. */
async function applyKit(page) {
  // With this many tracks the timeline reaches over the rail's last tools, so the button is pressed from the keyboard.
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Brand", exact: true }).press("Enter");
  const apply = page.getByRole("region", { name: "Tool panel" }).getByRole("button", { name: "Apply to this clip" });
  await apply.waitFor();
  await delay(500);
  const watermarks = page.locator("[data-slot=media-overlay][data-overlay=overlay-60]");
  return framesDuring(page, async () => {
    await apply.click();
    await watermarks.first().waitFor({ state: "attached", timeout: 30_000 });
    await delay(1000);
  });
}

/**
 * An edit and its undo through the page's commands, each timed in the page from the call until
 * `clip_spec` answers the changed document, and reading the unchanged document alone as the floor.
 * Timed in the page, as the editor sees it: handing the 400 kB document on to Node through
 * Playwright would take longer than the edit itself. The first edit is reported apart.
 */
const editAndUndo = (page, rounds) =>
  page.evaluate(
    async ({ id, rounds }) => {
      const { invoke } = window.__QUESK__;
      const timed = async (work) => {
        const started = performance.now();
        await work();
        return performance.now() - started;
      };
      const read = () => invoke("clip_spec", { id, rank: 1 });
      const change = (title) =>
        timed(async () => {
          await invoke("edit_clip", { id, rank: 1, change: { title } });
          if ((await read()).clip.title !== title) throw new Error("the document did not follow the edit");
        });
      const percentile = (values) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(0.95 * values.length))];
      const first = await change("Renamed first");
      const edits = [];
      const undos = [];
      const reads = [];
      for (let i = 0; i < rounds; i++) {
        edits.push(await change(`Renamed ${i}`));
        undos.push(await change("A long talk"));
        reads.push(await timed(read));
      }
      return { first, edit: percentile(edits), undo: percentile(undos), read: percentile(reads) };
    },
    { id: PROJECT_ID, rounds },
  );

async function main() {
  const folders = await freshFolders();
  const projectName = await writeLongClip(folders);
  const program = await startProgram(folders);
  const browser = await launchBrowser();
  try {
    const { page } = await openApp(browser, program);
    await saveKit(page, folders.root);
    await page.getByRole("region", { name: "Recent projects" }).getByText(projectName).click();
    await page.getByRole("button", { name: "Edit this clip" }).first().click();
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
    await page.getByRole("region", { name: "Timeline" }).getByRole("separator").first().waitFor();
    await delay(2000);

    const idleIntervals = await framesDuring(page, () => delay(3000));
    const idle = percentile(idleIntervals, 50);
    report("idle page", idleIntervals, idle);

    const releases = [];
    for (const level of ["fit", 9]) {
      await zoomTo(page, level);
      await delay(500);
      const { intervals, release } = await dragPieceEnd(page, level === "fit" ? 400 : 600);
      report(`dragging a piece's end, zoom ${level}`, intervals, idle);
      releases.push({ level, ...release });
      await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
    }

    const transcript = page.getByRole("region", { name: "Transcript" });
    const area = await transcript.boundingBox();
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    const scrolling = await framesDuring(page, async () => {
      for (let i = 0; i < 40; i++) {
        await page.mouse.wheel(0, i < 20 ? 240 : -240);
        await delay(30);
      }
    });
    report("scrolling the transcript", scrolling, idle);

    await page.getByRole("button", { name: "Play", exact: true }).click();
    const playing = await framesDuring(page, () => delay(4000));
    await page.getByRole("button", { name: "Pause", exact: true }).click();
    report("playing", playing, idle);

    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
    report("applying a brand kit", await applyKit(page), idle);

    // Last, as the editor open on the page takes these changes for someone else's; its own
    // change from the brand kit has landed first, so that the first edit does not meet it.
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
    const { first, edit, undo, read } = await editAndUndo(page, 20);

    console.log("Clip editor on a clip of 2,000 words, 40 pieces, 60 overlays and 100 markers (10-minute recording)");
    console.log("frame interval, ms".padEnd(44), "p50".padStart(8), "p95".padStart(8), "frames".padStart(8), "  idle p50");
    for (const row of rows)
      console.log(
        row.name.padEnd(44),
        row.p50.toFixed(1).padStart(8),
        row.p95.toFixed(1).padStart(8),
        String(row.frames).padStart(8),
        ` ${row.idle.toFixed(1)}`,
      );
    const applied = rows.find((row) => row.name === "applying a brand kit");
    console.log(
      `applying a brand kit: p95 ${applied.p95.toFixed(1)} ms against the idle page's p95 ${percentile(idleIntervals, 95).toFixed(1)} ms`,
    );
    console.log(
      `an edit and its undo through edit_clip, until clip_spec answers the changed document: p95 ${edit.toFixed(1)} ms and ${undo.toFixed(1)} ms,`,
      `the first edit ${first.toFixed(1)} ms (reading the document alone p95 ${read.toFixed(1)} ms, idle frame ${idle.toFixed(1)} ms)`,
    );
    const shown = (ms) => (ms === null ? "no change" : `${ms.toFixed(0)} ms`);
    for (const { level, timeline, stage } of releases)
      console.log(
        `release of a drag at zoom ${level}: timeline laid out again after ${shown(timeline)},`,
        `stage redrawn after ${shown(stage)} (idle frame ${idle.toFixed(1)} ms)`,
      );
  } finally {
    await browser.close();
    await program.stop();
    await folders.remove();
  }
}

await main();
