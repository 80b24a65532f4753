// A new user who uses only the keyboard, at 1280x720, in a browser with no prepared dialog
// answers: from the setup screen to an exported clip without a click. After every step the
// focus is somewhere (never the page's body), and Tab reaches the next step's control within
// five presses.
import assert from "node:assert/strict";
import { mkdir, rename } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { freshFolders, launchBrowser, openApp, screenshot, shotPath, startProgram, stopRun } from "./support/harness.js";
import { makeVideo } from "./support/media.js";
import { startModelServer } from "./support/model-server.js";

const RUN_MS = 240_000;
const MOST_PRESSES = 5;

/** What has the focus, as a short description; "body" when nothing has. */
const focusedNow = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return "body";
    const name = (element.getAttribute("aria-label") || element.textContent || "").trim().slice(0, 50);
    return `${element.tagName.toLowerCase()} "${name}"`;
  });

const isFocused = (locator) => locator.evaluate((element) => element === document.activeElement).catch(() => false);

/** Waits until the focus has settled on something other than the body after a step. */
async function assertFocusKept(page, step) {
  try {
    await page.waitForFunction(() => document.activeElement && document.activeElement !== document.body, null, {
      timeout: 5_000,
    });
  } catch {
    assert.fail(`${step}: the focus dropped to the page's body`);
  }
}

/**
 * Presses Tab until `target` has the focus, at most five times; answers how many presses it took.
 * The steps' counts are printed for the record.
 */
async function tabTo(page, target, step, counts) {
  const passed = [];
  for (let presses = 0; presses <= MOST_PRESSES; presses++) {
    if (await isFocused(target)) {
      counts.push(`${step}: ${presses}`);
      return presses;
    }
    passed.push(await focusedNow(page));
    if (presses < MOST_PRESSES) await page.keyboard.press("Tab");
  }
  assert.fail(`${step}: Tab did not reach the control within ${MOST_PRESSES} presses, passing ${passed.join(", ")}`);
}

/** Presses Tab until `target` has the focus, at most `most` times: a way back, not a step of the walk. */
async function pressTabUntil(page, target, most, key = "Tab") {
  for (let presses = 0; presses < most && !(await isFocused(target)); presses++) await page.keyboard.press(key);
  assert.ok(await isFocused(target), `${key} did not come back to the control; it is at ${await focusedNow(page)}`);
}

const focusedRadio = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    if (element?.getAttribute("role") !== "radio") return null;
    return {
      group: element.closest("[role=radiogroup]").getAttribute("aria-label"),
      name: element.textContent,
      checked: element.getAttribute("aria-checked") === "true",
    };
  });

/** The form's choices: each group one Tab stop, whose arrow keys choose. The choice is put back after. */
async function tryARadioGroup(page) {
  const fold = page.getByRole("button", { name: /^Content type, captions, shapes/ });
  await pressTabUntil(page, fold, 5, "Shift+Tab");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab");
  const first = await focusedRadio(page);
  assert.ok(first?.checked, `the first Tab into the options reached ${await focusedNow(page)}`);
  // The group moves the focus, and chooses, a moment after the key goes down: held as a hand holds it.
  const arrow = async (key, from) => {
    await page.keyboard.down(key);
    await page.waitForFunction(
      (was) => document.activeElement?.textContent !== was && document.activeElement.getAttribute("aria-checked") === "true",
      from,
      { timeout: 5_000 },
    );
    await page.keyboard.up(key);
  };
  await arrow("ArrowRight", first.name);
  const next = await focusedRadio(page);
  assert.equal(next?.group, first.group);
  assert.notEqual(next.name, first.name);
  assert.ok(next.checked, "the arrow key chooses as it moves");
  await screenshot(page, "keyboard-1b-radio-group-focused");
  await arrow("ArrowLeft", next.name);
  assert.deepEqual(await focusedRadio(page), first);
  await page.keyboard.press("Tab");
  assert.notEqual((await focusedRadio(page))?.group, first.group, "one Tab leaves the group");
  await pressTabUntil(page, fold, 80, "Shift+Tab");
  await page.keyboard.press("Enter");
}

/** The editor's tool rail: Tab goes from the open tool into its panel, Shift+Tab back. */
async function tryATool(page) {
  const tool = page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Captions", exact: true });
  await pressTabUntil(page, tool, 80);
  await page.keyboard.press("Enter");
  const panel = page.getByRole("region", { name: "Tool panel" });
  await panel.waitFor();
  await page.keyboard.press("Tab");
  assert.ok(await panel.evaluate((element) => element.contains(document.activeElement)), `Tab went to ${await focusedNow(page)}`);
  await page.screenshot({ path: shotPath("keyboard-3-editor-tool-panel") });
  await page.keyboard.press("Shift+Tab");
  assert.ok(await isFocused(tool), `Shift+Tab went to ${await focusedNow(page)}`);
  await page.screenshot({ path: shotPath("keyboard-4-editor-rail") });
}

test(
  "a keyboard user goes from the setup screen to an exported clip without losing the focus",
  { timeout: 900_000 },
  async () => {
    const folders = await freshFolders();
    const home = join(folders.root, "home");
    const talks = join(home, "Videos");
    await mkdir(talks, { recursive: true });
    const video = join(talks, "my first talk.mp4");
    await rename(makeVideo(folders.root), video);
    const models = await startModelServer();
    const running = await startProgram(folders, {
      HOME: home,
      QUESK_MODEL_TABLE: await models.writeTable(folders.root),
    });
    const browser = await launchBrowser();
    const counts = [];
    try {
      const { page, failures } = await openApp(browser, running, {
        setup: true,
        viewport: { width: 1280, height: 720 },
      });
      const button = (name) => page.getByRole("button", { name, exact: true });

      // The first Tab stop skips to the screen's heading.
      await page.keyboard.press("Tab");
      assert.equal(await focusedNow(page), 'a "Skip to content"');
      await page.keyboard.press("Enter");
      await assertFocusKept(page, "skip to content");
      assert.ok(await isFocused(page.getByRole("heading", { level: 1 })), `the skip link led to ${await focusedNow(page)}`);

      await tabTo(page, button("Install components"), "setup: install", counts);
      await page.keyboard.press("Enter");
      await button("Some components do not load").waitFor({ timeout: 60_000 });
      await assertFocusKept(page, "the install finished");
      await tabTo(page, button("Continue"), "setup: continue", counts);
      await page.keyboard.press("Enter");

      const start = button("Start a project");
      await start.waitFor();
      await assertFocusKept(page, "home");
      assert.ok(
        await isFocused(page.getByRole("heading", { level: 1 })),
        `home opened with the focus on ${await focusedNow(page)}`,
      );
      await tabTo(page, start, "home: start a project", counts);
      await page.keyboard.press("Enter");

      const choose = button("Choose a file");
      await choose.waitFor();
      await assertFocusKept(page, "new project");
      await tabTo(page, choose, "new project: choose a file", counts);
      await page.keyboard.press("Enter");
      // The page's own chooser: the path is typed, Enter chooses it.
      const chooser = page.getByRole("dialog", { name: "Choose videos" });
      const path = chooser.getByRole("textbox", { name: "Path" });
      await path.waitFor();
      await assertFocusKept(page, "the chooser opened");
      await tabTo(page, path, "chooser: path", counts);
      await page.keyboard.press("Control+A");
      await page.keyboard.type(video);
      await page.keyboard.press("Enter");
      await chooser.waitFor({ state: "detached" });
      await page.getByText("my first talk.mp4").first().waitFor();
      await assertFocusKept(page, "the chooser closed");
      const startProcessing = button("Start processing");
      await page.waitForFunction(() =>
        [...document.querySelectorAll("button")].some((b) => b.textContent === "Start processing" && !b.disabled),
      );
      await tabTo(page, startProcessing, "new project: start processing", counts);
      await screenshot(page, "keyboard-1-new-project");
      await tryARadioGroup(page);
      await pressTabUntil(page, startProcessing, 80);
      await page.keyboard.press("Enter");

      await page.getByRole("heading", { name: "my first talk", level: 1 }).waitFor();
      await assertFocusKept(page, "the project opened");
      const edit = button("Edit this clip").first();
      await edit.waitFor({ timeout: RUN_MS });
      await assertFocusKept(page, "the run finished");
      await tabTo(page, edit, "project: edit this clip", counts);
      await page.keyboard.press("Enter");

      // The editor: its heading is the clip's name; the playhead moves by keys, In and Out are
      // set around the clip's first second, and Shift+X trims it away.
      await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
      await assertFocusKept(page, "the editor opened");
      assert.equal(
        await page.evaluate(() => document.activeElement.tagName),
        "H1",
        `the editor opened on ${await focusedNow(page)}`,
      );
      await page.keyboard.press("Shift+Slash");
      const shortcuts = page.getByRole("dialog", {
        name: "Keyboard shortcuts",
      });
      await shortcuts.getByText("Ripple delete from In to Out").waitFor();
      await page.keyboard.press("Escape");
      await shortcuts.waitFor({ state: "detached" });
      await assertFocusKept(page, "the shortcuts dialog closed");
      const length = () => page.getByLabel("Playhead and clip length").textContent();
      const before = await length();
      for (const key of ["Home", "Shift+ArrowRight", "O", "Shift+X"]) await page.keyboard.press(key);
      await page.waitForFunction(
        (shown) => document.querySelector("[aria-label='Playhead and clip length']")?.textContent !== shown,
        before,
      );
      await page
        .getByText("Saved", { exact: true })
        .waitFor({ state: "detached", timeout: 5_000 })
        .catch(() => undefined);
      await page.getByText("Saved", { exact: true }).waitFor({ timeout: 60_000 });
      await assertFocusKept(page, "the clip was trimmed");

      const exportButton = page.getByRole("button", {
        name: "Export Selected Clip",
      });
      await tabTo(page, exportButton, "editor: export", counts);
      await page.keyboard.press("Enter");
      const download = page
        .getByRole("link")
        .filter({ hasText: /\.mp4$/ })
        .first();
      await download.waitFor({ timeout: RUN_MS });
      await assertFocusKept(page, "the export finished");
      await tabTo(page, download, "editor: the exported file", counts);
      await screenshot(page, "keyboard-2-exported");
      await tryATool(page);
      console.log(`Tab presses to each step's control: ${counts.join("; ")}`);
      assert.deepEqual(failures, []);
    } finally {
      await stopRun({ browser, running, servers: [models], folders });
    }
  },
);
