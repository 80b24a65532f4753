// A finished project's clips, tried as a person would: a card of two shapes,
// an export of every clip, and a new project made to edit a whole recording.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { readdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshFolders, invoke, launchBrowser, openApp, screenshot, startProgram, stopRun } from "./support/harness.js";
import { makeVideo } from "./support/media.js";

const RUN_MS = 240_000;

/** The run options of the form as it opens, in two shapes. */
const TWO_SHAPES = {
  preset: "podcast",
  layout: null,
  caption_style: "spotlight",
  pace: "natural",
  model: "large-v3",
  language: null,
  translate: [],
  aspect_ratios: ["16:9", "9:16"],
  prompt: null,
  clip_length: "auto",
  subject_tracking: true,
  captions: true,
  transcribe: true,
  clip_count: 2,
  clip_ranges: [],
  combine_clip_ranges: false,
  pin_first_speaker: false,
  describe_clips: false,
  preview: false,
};

const folders = await freshFolders();
const shared = {};

before(async () => {
  const talk = makeVideo(folders.root);
  const lecture = makeVideo(folders.root, "lecture.mp4");
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [lecture] }));
  shared.running = await startProgram(folders, { QUESK_DIALOG_ANSWERS: answers });
  shared.browser = await launchBrowser();
  shared.app = await openApp(shared.browser, shared.running);
  const made = await invoke(shared.app.page, "create_project", { name: "two shapes", sourcePath: talk, options: TWO_SHAPES });
  assert.ok(made.ok, made.error);
  shared.projectId = made.value.id;
});

after(() => stopRun({ browser: shared.browser, running: shared.running, folders }));

const clipsOf = async (page, id) => (await invoke(page, "get_project", { id })).value.clips;

/** Every file under `folder` whose name is among `names`, by name. */
async function findFiles(folder, names) {
  const found = {};
  for (const entry of await readdir(folder, { recursive: true, withFileTypes: true })) {
    if (entry.isFile() && names.includes(entry.name)) found[entry.name] = join(entry.parentPath, entry.name);
  }
  return found;
}

test("a card of two shapes switches shapes, is renamed, judged and explained", async () => {
  const { page } = shared.app;
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Projects" }).click();
  await page.locator('[data-slot="project-card"]', { hasText: "two shapes" }).click();
  const card = page.locator("#clip-1");
  await card.getByRole("button", { name: "Would post" }).waitFor({ timeout: RUN_MS });
  const ratio = card.locator("[data-slot=shape-ratio]");
  assert.equal(await ratio.textContent(), "16:9");
  await screenshot(page, "clips-1-card");

  await card.getByRole("button", { name: "Show the 9:16 version" }).first().click();
  assert.equal(await ratio.textContent(), "9:16");
  await card.locator("video").waitFor();
  await screenshot(page, "clips-2-other-shape");

  await card.getByRole("button", { name: /^Rename / }).click();
  await card.getByRole("textbox", { name: "Clip name" }).fill("The secret nobody tells");
  await card.getByRole("textbox", { name: "Clip name" }).press("Enter");
  await card.getByRole("heading", { name: "The secret nobody tells" }).waitFor();
  const renamed = (await clipsOf(page, shared.projectId)).filter((clip) => clip.rank === 1);
  assert.deepEqual(
    renamed.map((clip) => clip.title),
    ["The secret nobody tells", "The secret nobody tells"],
  );

  const post = card.getByRole("button", { name: "Would post" });
  await post.click();
  await card.getByRole("button", { name: "Would post", pressed: true }).waitFor();
  await post.click();
  await card.getByRole("button", { name: "Would post", pressed: false }).waitFor();
  assert.ok((await clipsOf(page, shared.projectId)).every((clip) => clip.verdict === null));

  await card.getByRole("button", { name: "Why this clip was chosen" }).click();
  await card.getByText("Framing").waitFor();
  await card.getByText("What it scored on").waitFor();
  await card.getByText("Words heard by").waitFor();
  await screenshot(page, "clips-3-explained");
  assert.deepEqual(shared.app.failures, []);
});

test("every clip of the project is exported as YouTube, 1080 on its shorter side", async () => {
  const { page } = shared.app;
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Exports" }).click();
  await page.getByRole("button", { name: "Project" }).filter({ hasText: "two shapes" }).waitFor();
  await page.getByRole("radio", { name: /^YouTube/ }).click();
  await screenshot(page, "clips-4-exports");
  // Every value the bar takes, as it takes it.
  await page.evaluate(() => {
    window.__barValues = [];
    new MutationObserver(() => {
      const bar = document.querySelector('[role=progressbar][aria-label^="Exporting"]');
      if (bar) window.__barValues.push(Number(bar.getAttribute("aria-valuenow")));
    }).observe(document.body, { subtree: true, childList: true, attributes: true });
  });
  await page.getByRole("button", { name: "Export as YouTube" }).click();
  const ready = page.getByRole("region", { name: "Ready" });
  await ready.waitFor({ timeout: RUN_MS });
  await ready.scrollIntoViewIfNeeded();
  await screenshot(page, "clips-5-ready");
  const moved = await page.evaluate(() => window.__barValues);
  assert.ok(
    moved.some((value) => value > 0),
    `the bar never moved: ${moved}`,
  );

  const entries = await ready.getByRole("listitem").allTextContents();
  const clips = await clipsOf(page, shared.projectId);
  assert.equal(entries.length, clips.length);
  const names = entries.map((entry) => /^(.+\.mp4)/.exec(entry)[1]);
  for (const entry of entries) assert.match(entry, /\.mp4\d+(\.\d)? (B|KB|MB)$/);
  const files = await findFiles(folders.root, names);
  for (const name of names) {
    const probe = spawnSync(
      "ffprobe",
      ["-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "csv=p=0", "--", files[name]],
      { encoding: "utf8" },
    );
    const [width, height] = probe.stdout.trim().split(",").map(Number);
    assert.equal(Math.min(width, height), 1080, `${name} is ${width}x${height}`);
  }

  // A page in a browser has no file manager to open: it names the folder instead.
  await page.getByText(new RegExp(`^Exported ${entries.length} clips? \\(.+\\) to /`)).waitFor();
  assert.equal(await page.getByRole("button", { name: "Show the folder" }).count(), 0);
  await ready.scrollIntoViewIfNeeded();
  assert.equal(await page.getByRole("alert").count(), 0);
  await screenshot(page, "clips-6-folder-named");
  assert.deepEqual(shared.app.failures, []);
});

test("an export is found again after the page is reloaded while it runs: its progress, its end and a notice", async () => {
  const { page, context, failures } = await openApp(shared.browser, shared.running);
  try {
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Exports" }).click();
    await page.getByRole("button", { name: "Project" }).filter({ hasText: "two shapes" }).waitFor();
    await page.getByRole("radio", { name: /^Web/ }).click();
    // The export's answer is held back from the page, which is loaded again before it could hear it.
    let held;
    const asked = new Promise((found) =>
      page.route("**/ipc/export_clips", (route) => {
        held = route.fetch({ timeout: RUN_MS });
        found();
      }),
    );
    await page.getByRole("button", { name: "Export as Web" }).click();
    await asked;
    await page.waitForFunction(() =>
      window.__QUESK__.invoke("output_runs", {}).then((runs) => runs.some((run) => run.kind === "export" && run.ended_at_ms === 0)),
    );
    await page.reload();
    await page.getByRole("heading", { name: "Exports", level: 1 }).waitFor();
    // Found running, or already ended while the page loaded: either way the screen shows it through to its end.
    const ready = page.getByRole("region", { name: "Ready" });
    await ready.waitFor({ timeout: RUN_MS });
    await page.getByRole("button", { name: "Project" }).filter({ hasText: "two shapes" }).waitFor();
    const notice = page.locator("[data-sonner-toast]").filter({ hasText: /^The export is done: \d+ clips? \(.+\) in \// });
    await notice.waitFor();
    await screenshot(page, "clips-7-export-after-reload");
    const entries = await ready.getByRole("listitem").allTextContents();
    assert.ok(entries.length > 0 && entries.every((entry) => /\.webm/.test(entry)), entries.join(", "));
    // The answer the first page never heard came all the same.
    assert.equal((await held).status(), 200);
    assert.deepEqual(failures, []);
  } finally {
    await context.close();
  }
});

test("a recording is picked for the editor and queued as one clip of its full length", async () => {
  const { page } = shared.app;
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Projects" }).click();
  await page.getByRole("button", { name: "New project" }).first().click();
  await page.getByRole("menuitem", { name: "Clip Editor" }).click();
  await page.getByRole("heading", { name: "New clip project" }).waitFor();
  await page.getByRole("button", { name: "Choose a file" }).click();
  const name = page.getByRole("textbox", { name: "Name" });
  await page.waitForFunction(() => document.querySelector('input[aria-label="Name"]')?.value === "lecture");
  assert.equal(await name.inputValue(), "lecture");
  await screenshot(page, "clips-7-edit-recording");

  await page.getByRole("button", { name: "Open the editor" }).click();
  await page.getByRole("heading", { level: 1, name: "lecture" }).waitFor();
  await screenshot(page, "clips-8-queued");
  const rows = (await invoke(page, "list_projects_page", { asked: { query: "lecture" } })).value.projects;
  const project = (await invoke(page, "get_project", { id: rows[0].id })).value;
  assert.equal(project.options.clip_length, "full");
  assert.equal(project.options.clip_count, 1);
  assert.deepEqual(project.options.aspect_ratios, ["9:16"]);
  assert.deepEqual(shared.app.failures, []);
});
