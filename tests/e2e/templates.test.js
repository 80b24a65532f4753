// Templates and brand kits as a user makes and uses them: the built-ins, a
// duplicate, a kit with a watermark, a template that names it, and a run
// started from that template whose clips carry the watermark.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdir, truncate, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import test from "node:test";
import { fileURLToPath } from "node:url";
import { freshFolders, invoke, launchBrowser, openApp, screenshot, startProgram } from "./support/harness.js";

const SPOKEN =
  "Here is what I learned from ten years of making videos. The first second decides everything, so open with the point. " +
  "Nobody waits for an introduction. Second, cut every pause that does not carry meaning. People feel the rhythm before " +
  "they hear the words. Third, say one thing per clip. If you have two ideas, you have two clips. Finally, end when the " +
  "point lands. Do not explain it again. Trust the people watching. They understood you the first time.";
const OUTPUT = join(dirname(fileURLToPath(import.meta.url)), "output");

function make(argv) {
  const run = spawnSync(argv[0], argv.slice(1), { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${argv[0]} failed: ${run.stderr}`);
  return run.stdout;
}

/** A spoken recording of about 40 seconds over a plain picture. */
function makeTalk(folder) {
  const voice = join(folder, "voice.wav");
  const video = join(folder, "forty second talk.mp4");
  make(["espeak-ng", "-s", "120", "-w", voice, "--", SPOKEN]);
  make([
    "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=0x336699:s=640x360:r=25", "-i", `file:${voice}`,
    "-map", "0:v", "-map", "1:a", "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", `file:${video}`,
  ]);
  return video;
}

function makePicture(file, bytes) {
  make(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=magenta:s=256x256", "-frames:v", "1",
        "-f", "image2", "-c:v", "png", `file:${file}`]);
  return bytes ? truncate(file, bytes).then(() => file) : Promise.resolve(file);
}

/** How many pixels of the frame's top-right corner are magenta. */
function magentaInTopRight(clip) {
  const raw = spawnSync(
    "ffmpeg",
    ["-v", "error", "-nostdin", "-ss", "1", "-i", `file:${clip}`, "-frames:v", "1",
     "-vf", "crop=iw*0.4:ih*0.25:iw*0.6:0,scale=64:40", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    { maxBuffer: 1 << 20 },
  ).stdout;
  let count = 0;
  for (let at = 0; at + 2 < raw.length; at += 3) {
    if (raw[at] > 180 && raw[at + 1] < 90 && raw[at + 2] > 180) count += 1;
  }
  return count;
}

const toast = (page, text) => page.locator("[data-sonner-toast]").filter({ hasText: text }).first();

async function go(page, entry) {
  await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: entry }).click();
}

test("a user makes a template and a brand kit and starts a project with them", async () => {
  const folders = await freshFolders();
  const talk = makeTalk(folders.root);
  const big = await makePicture(join(folders.root, "big.png"), 4 * 1024 * 1024 + 1);
  const words = join(folders.root, "logo.png");
  await writeFile(words, "these are words, not a picture\n");
  const magenta = await makePicture(join(folders.root, "mark.png"));
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [big, words, magenta, talk] }));
  const running = await startProgram(folders, {
    QUESK_DIALOG_ANSWERS: answers,
  });
  const browser = await launchBrowser();
  try {
    const { page, failures } = await openApp(browser, running);

    // The gallery: eight built-ins, filed under their tabs.
    await go(page, "Templates");
    await page.getByRole("heading", { name: "Templates", level: 1 }).waitFor();
    await page.getByText("Bold Social").waitFor();
    assert.equal(await page.getByTestId("template-card").count(), 8);
    const tabs = page.getByRole("tablist", { name: "Template category" });
    for (const [tab, count] of [["All", 8], ["Social Media", 2], ["Podcasts", 1], ["Gaming", 1], ["Education", 1],
                                ["Business", 1], ["Marketing", 2]]) {
      assert.equal((await tabs.getByRole("tab", { name: new RegExp(`^${tab} `) }).innerText()).trim(), `${tab} ${count}`);
    }
    assert.equal(await page.getByRole("button", { name: "Delete Bold Social" }).count(), 0);
    await screenshot(page, "templates-1-gallery");
    await page.getByRole("searchbox", { name: "Search templates…" }).fill("social");
    await page.waitForFunction(() => document.querySelectorAll("[data-testid=template-card]").length === 1);
    await page.getByText("Bold Social").waitFor();
    await page.getByRole("button", { name: "Clear search" }).click();
    await page.waitForFunction(() => document.querySelectorAll("[data-testid=template-card]").length === 8);

    // A built-in's page offers no Edit or Delete; its duplicate becomes the user's own.
    await page.getByRole("button", { name: "Podcast Highlights", exact: true }).click();
    await page.getByRole("heading", { name: "Podcast Highlights", level: 1 }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Edit", exact: true }).count(), 0);
    assert.equal(await page.getByRole("button", { name: "Delete", exact: true }).count(), 0);
    await screenshot(page, "templates-2-page");
    await page.getByRole("button", { name: "Duplicate" }).click();
    await page.getByRole("heading", { name: "Create new template" }).waitFor();
    assert.equal(await page.getByLabel("Name", { exact: true }).inputValue(), "Podcast Highlights (copy)");
    await screenshot(page, "templates-3-form");
    await page.getByRole("button", { name: "Create template" }).click();
    await toast(page, "“Podcast Highlights (copy)” saved.").waitFor();
    const copyCard = page.getByTestId("template-card").filter({ hasText: "Podcast Highlights (copy)" });
    await copyCard.getByText("Yours").waitFor();

    // A card's delete asks first.
    await copyCard.getByRole("button", { name: "Delete Podcast Highlights (copy)" }).click();
    await page.getByRole("dialog", { name: "Delete “Podcast Highlights (copy)”?" }).waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Cancel" }).click();
    await copyCard.waitFor();

    // A name of spaces cannot be saved.
    await page.getByRole("button", { name: "New template" }).click();
    await page.getByLabel("Name", { exact: true }).fill("   ");
    assert.equal(await page.getByRole("button", { name: "Create template" }).isDisabled(), true);
    await page.getByRole("button", { name: "Cancel" }).last().click();

    // The first brand kit, after the mistakes a new user makes.
    await go(page, "Brand Kit");
    await page.getByText("No brand kits yet").waitFor();
    await page.getByRole("button", { name: "Make one" }).click();
    const form = page.getByTestId("brand-kit-form");
    await form.getByLabel("Name", { exact: true }).fill("");
    await form.getByRole("button", { name: "Save brand kit" }).click();
    await toast(page, "Give the kit a name first.").waitFor();
    await form.getByLabel("Name", { exact: true }).fill("Studio");
    await form.getByLabel("Highlight colour").fill("#ffd60a");
    await form.getByLabel("Text colour").fill("#fef3c7");
    // Each chosen file is in the form before the kit is saved with it.
    await form.getByRole("button", { name: "Choose a file" }).first().click();
    await form.getByText("big.png").waitFor();
    await form.getByRole("button", { name: "Save brand kit" }).click();
    await toast(page, "The selected asset exceeds the file size limit.").waitFor();
    assert.equal(await form.getByLabel("Name", { exact: true }).inputValue(), "Studio");
    await form.getByRole("button", { name: "Replace" }).click();
    await form.getByText("logo.png").waitFor();
    await form.getByRole("button", { name: "Save brand kit" }).click();
    await toast(page, "Choose a PNG, JPEG or WebP picture for the watermark.").waitFor();
    await form.getByRole("button", { name: "Replace" }).click();
    await form.getByText("mark.png").waitFor();
    await form.getByRole("button", { name: "Save brand kit" }).click();
    await toast(page, "“Studio” saved.").waitFor();
    const kitCard = page.getByTestId("brand-kit-card").filter({ hasText: "Studio" });
    await kitCard.getByText("Default").waitFor();
    await kitCard.getByText("#ffd60a").waitFor();
    await kitCard.getByText("#fef3c7").waitFor();
    await kitCard.getByText(/^Watermark top right/).waitFor();
    const watermark = kitCard.getByRole("img", { name: "Studio watermark" });
    await page.waitForFunction((image) => image.complete && image.naturalWidth > 0, await watermark.elementHandle());
    await screenshot(page, "templates-4-kits");
    await kitCard.getByRole("button", { name: "Edit", exact: true }).click();
    await page.getByRole("img", { name: "Watermark preview" }).waitFor();
    await screenshot(page, "templates-5-kit-form");
    await page.getByRole("button", { name: "Close", exact: true }).click();

    // A template that decides the length, the captions and the kit.
    await go(page, "Templates");
    await page.getByRole("button", { name: "New template" }).click();
    await page.getByLabel("Name", { exact: true }).fill("Short neon");
    await page.getByRole("radiogroup", { name: "Clip length" }).getByRole("radio", { name: "Under 30s" }).click();
    await page.getByRole("combobox", { name: "Caption style", exact: true }).selectOption("neon");
    await page.getByRole("combobox", { name: "Brand kit" }).selectOption({ label: "Studio" });
    await page.getByRole("button", { name: "Create template" }).click();
    await toast(page, "“Short neon” saved.").waitFor();

    // The global search finds it and opens its page.
    await page.getByRole("button", { name: /Search projects, templates/ }).click();
    await page.getByRole("dialog").locator("input[aria-label=Search]").fill("short neon");
    await page.getByRole("dialog").getByText("Short neon").first().click();
    await page.getByRole("heading", { name: "Short neon", level: 1 }).waitFor();

    // Used for a run: the form shows its choices, and the clips carry the kit.
    await page.getByRole("button", { name: "Use this template" }).click();
    await page.getByRole("button", { name: "Choose a file" }).click();
    await page.getByText("forty second talk.mp4").first().waitFor();
    await page.getByRole("button", { name: /Content type, captions, shapes/ }).click();
    await page.getByRole("radiogroup", { name: "Clip length" }).getByRole("radio", { name: /Under 30s/, checked: true }).waitFor();
    await page.getByRole("radiogroup", { name: "Caption style" }).getByRole("radio", { name: /Neon/, checked: true }).waitFor();
    await page.getByRole("combobox", { name: "Brand kit" }).filter({ hasText: "Studio" }).waitFor();
    await screenshot(page, "templates-8-new-project");
    await page.getByRole("button", { name: "Start processing" }).click();
    await page.getByRole("heading", { name: "forty second talk" }).waitFor();
    await page.getByRole("button", { name: "Would post" }).first().waitFor({ timeout: 400_000 });

    const projectId = (await invoke(page, "list_projects_page", { asked: {} })).value.projects[0].id;
    const project = (await invoke(page, "get_project", { id: projectId })).value;
    assert.equal(project.options.clip_length, "short");
    assert.equal(project.options.caption_style, "neon");
    assert.equal(typeof project.options.brand_kit_id, "number");
    assert.ok(project.options.brand_logo_path.startsWith(join(folders.appData, "brand")), project.options.brand_logo_path);
    const clip = project.clips[0].path;
    await mkdir(OUTPUT, { recursive: true });
    make(["ffmpeg", "-v", "error", "-nostdin", "-y", "-ss", "1", "-i", `file:${clip}`, "-frames:v", "1",
          `file:${join(OUTPUT, "templates-7-frame.png")}`]);
    assert.ok(magentaInTopRight(clip) > 20, "the watermark shows in the clip's top-right corner");

    // Once the kit is gone, the template still opens and applies nothing of it.
    await go(page, "Brand Kit");
    await page.getByRole("button", { name: "Delete Studio" }).click();
    await page.getByRole("dialog").getByText("Nothing has used it yet, so nothing changes.").waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Delete", exact: true }).click();
    await toast(page, "Brand kit deleted.").waitFor();
    await go(page, "Templates");
    await page.getByRole("button", { name: "Short neon", exact: true }).click();
    await page.getByRole("button", { name: "Use this template" }).click();
    await page.getByRole("heading", { name: "Create new project" }).waitFor();
    assert.equal(await page.getByRole("combobox", { name: "Brand kit" }).count(), 0);
    assert.equal(await page.locator("[data-sonner-toast][data-type=error]").count(), 0);
    assert.deepEqual(failures, []);
  } finally {
    await browser.close();
    await running.stop();
  }
});

test("the appearance chosen in settings is kept across a restart", async () => {
  const folders = await freshFolders();
  let running = await startProgram(folders);
  const browser = await launchBrowser();
  try {
    const { page } = await openApp(browser, running);
    await go(page, "Settings");
    const theme = page.getByRole("radiogroup", { name: "Theme" });
    await theme.getByRole("radio", { name: "Dark" }).click();
    await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
    await theme.getByRole("radio", { name: "Dark", checked: true }).waitFor();
    await page.getByRole("switch", { name: "Notifications" }).click();
    await page.getByRole("switch", { name: "Notifications", checked: false }).waitFor();
    await screenshot(page, "templates-6-appearance");
    await running.stop();

    running = await startProgram(folders);
    const again = await openApp(browser, running);
    await go(again.page, "Settings");
    await again.page.getByRole("radiogroup", { name: "Theme" }).getByRole("radio", { name: "Dark", checked: true }).waitFor();
    await again.page.getByRole("switch", { name: "Notifications", checked: false }).waitFor();
  } finally {
    await browser.close();
    await running.stop();
  }
});
