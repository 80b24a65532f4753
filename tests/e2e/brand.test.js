// Brand kits and templates given to a clip in the editor, as a user would: a kit made on the
// Brand Kit screen is applied from the Brand panel, undone and redone in one step and rendered
// with its watermark; the clip's caption look is kept as a new kit and given to the project's
// other clips; a template is applied from the canvas bar.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { invoke, openApp, screenshot, shotPath } from "./support/harness.js";
import { changeSaved, clipDocument, clipProjectForFile, openClipEditor, openProjectPage } from "./support/clip-project.js";

const TEXT = { hex: "#fef3c7", rgb: "rgb(254, 243, 199)" };
const HIGHLIGHT = "#22c55e";
const NO_CHANGE = "This clip already looks the way that kit asks.";

function make(argv) {
  const made = spawnSync(argv[0], argv.slice(1), { encoding: "utf8" });
  if (made.status !== 0) throw new Error(`${argv[0]} failed: ${made.stderr}`);
}

/** A magenta square, easy to find in a rendered frame. */
function makeWatermark(folder) {
  const file = join(folder, "mark.png");
  make(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "color=c=magenta:s=256x256", "-frames:v", "1",
        "-f", "image2", "-c:v", "png", `file:${file}`]);
  return file;
}

function makeMusicBed(folder) {
  const file = join(folder, "bed.wav");
  make(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=f=220", "-t", "20", `file:${file}`]);
  return file;
}

/** How many pixels of the frame's top-right corner are magenta. */
function magentaInTopRight(file) {
  const raw = spawnSync(
    "ffmpeg",
    ["-v", "error", "-nostdin", "-ss", "1", "-i", `file:${file}`, "-frames:v", "1",
     "-vf", "crop=iw*0.4:ih*0.25:iw*0.6:0,scale=64:40", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
    { maxBuffer: 1 << 20 },
  ).stdout;
  let count = 0;
  for (let at = 0; at + 2 < raw.length; at += 3) if (raw[at] > 180 && raw[at + 1] < 90 && raw[at + 2] > 180) count += 1;
  return count;
}

/** The run options of the form as it opens, with the recording cut along two ranges of its own: two clips. */
const TWO_PARTS = {
  preset: "podcast",
  layout: null,
  caption_style: "spotlight",
  pace: "natural",
  model: "large-v3",
  language: null,
  translate: [],
  aspect_ratios: ["9:16"],
  prompt: null,
  clip_length: "auto",
  subject_tracking: true,
  captions: true,
  transcribe: true,
  clip_count: 2,
  clip_ranges: [
    { start_ms: 500, end_ms: 5500 },
    { start_ms: 6000, end_ms: 11500 },
  ],
  combine_clip_ranges: false,
  pin_first_speaker: false,
  describe_clips: false,
  preview: false,
};
const PROJECT = "two parts";

const files = {};
const run = await clipProjectForFile({
  moreFiles: (video) => {
    files.video = video;
    return [makeWatermark(dirname(video)), makeMusicBed(dirname(video))];
  },
  // The project the test edits: two clips, so that a look can be given to the other one.
  async prepare(page) {
    const made = await invoke(page, "create_project", { name: PROJECT, sourcePath: files.video, options: TWO_PARTS });
    assert.ok(made.ok, made.error);
    run.twoParts = made.value.id;
    await page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: "Dashboard" }).click();
    await openProjectPage(page, PROJECT);
    await page.getByRole("button", { name: "Edit this clip" }).nth(1).waitFor({ timeout: 240_000 });
  },
});

const assetPath = (address) => decodeURIComponent(new URL(address).pathname);

/** Opens a tool of the rail and answers its panel. */
async function openTool(page, label) {
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: label, exact: true }).click();
  return page.getByRole("region", { name: "Tool panel" });
}

/** A caption on the stage while the clip plays, in the text colour of the kit. */
async function captionInKitColour(page) {
  await page.keyboard.press("Space");
  await page.getByRole("button", { name: "Pause", exact: true }).waitFor();
  await page.waitForFunction(
    (rgb) =>
      [...document.querySelectorAll("[data-slot=caption-layer] [data-slot=caption-block] *")].some(
        (word) => getComputedStyle(word).color === rgb,
      ),
    TEXT.rgb,
    { timeout: 10_000 },
  );
  await page.getByRole("button", { name: "Pause", exact: true }).click();
}

test("a kit, a caption look and a template given to a clip in the editor", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  const shot = (name) => screenshot(page, `brand-${name}`);
  // A whole-page shot resizes the page for a moment, which a dialog takes as leaving it.
  const dialogShot = (name) => page.screenshot({ path: shotPath(`brand-${name}`) });
  const watermark = page.locator("[data-slot=media-overlay]").filter({ has: page.locator("img") });
  try {
    // The kit, made on the Brand Kit screen: colours, a watermark and a music bed.
    const go = (entry) => page.getByRole("navigation", { name: "Main" }).getByRole("link", { name: entry }).click();
    await go("Brand Kit");
    await page.getByRole("button", { name: "Make one" }).click();
    const form = page.getByTestId("brand-kit-form");
    await form.getByLabel("Name", { exact: true }).fill("Studio");
    await form.getByLabel("Highlight colour").fill(HIGHLIGHT);
    await form.getByLabel("Text colour").fill(TEXT.hex);
    await form.getByRole("button", { name: "Choose a file" }).first().click();
    await form.getByText("mark.png").waitFor();
    await form.getByRole("button", { name: "Choose a file" }).click();
    await form.getByText("bed.wav").waitFor();
    await form.getByRole("button", { name: "Save brand kit" }).click();
    await page.getByTestId("brand-kit-card").filter({ hasText: "Studio" }).getByText("Default").waitFor();

    // The Brand panel offers it, chosen first as the default, and gives the clip all of it at once.
    await go("Dashboard");
    await openProjectPage(page, PROJECT);
    const rank = await openClipEditor(page);
    const project = { projectId: run.twoParts };
    const brand = await openTool(page, "Brand");
    await brand.getByRole("combobox", { name: "Brand kit" }).filter({ hasText: "Studio" }).waitFor();
    await shot("1-panel");
    await brand.getByRole("button", { name: "Apply to this clip" }).click();
    await changeSaved(page);
    await watermark.waitFor();
    await captionInKitColour(page);
    await shot("2-applied");
    const applied = await clipDocument(page, project, rank);
    assert.equal(applied.captions.look.textColor, TEXT.hex);
    assert.equal(applied.captions.look.highlightColor, HIGHLIGHT);
    assert.match(applied.audio.music?.path ?? "", /bed\.wav$/);
    const [mark] = applied.overlays.filter((overlay) => overlay.placement === "corner");
    assert.equal(mark.corner, "top_right");
    assert.match(mark.path, /mark\.png$/);

    await brand.getByRole("button", { name: "Apply to this clip" }).click();
    await brand.getByText(NO_CHANGE).waitFor();

    // One Undo takes the whole kit back; Redo gives it again.
    await page.getByRole("button", { name: "Undo applying “Studio”" }).click();
    await changeSaved(page);
    await watermark.waitFor({ state: "detached" });
    const undone = await clipDocument(page, project, rank);
    assert.equal(undone.captions.look.textColor, null);
    assert.equal(undone.audio.music, null);
    assert.equal(undone.overlays.length, applied.overlays.length - 1);
    await shot("3-undone");
    await page.getByRole("button", { name: "Redo applying “Studio”" }).click();
    await changeSaved(page);
    await watermark.waitFor();

    // The render carries the watermark in its corner.
    await page.getByRole("button", { name: "Render", exact: true }).click();
    await page.getByText(/^Rendering \d+%$/).waitFor({ timeout: 10_000 });
    await page.getByRole("button", { name: "Render", exact: true }).waitFor({ timeout: 300_000 });
    const rendered = await clipDocument(page, project, rank);
    assert.equal(rendered.render.needsRender, false);
    assert.ok(magentaInTopRight(assetPath(rendered.render.url)) > 20, "the rendered frame carries the watermark top right");
    await shot("4-rendered");

    // The look kept as a kit of its own, which the Brand panel then offers.
    const captions = await openTool(page, "Captions");
    const thisLook = captions.getByRole("region", { name: "This look" });
    await thisLook.scrollIntoViewIfNeeded();
    await thisLook.getByRole("button", { name: "Save as a brand kit" }).click();
    const naming = page.getByRole("dialog", { name: "Save this look as a brand kit" });
    assert.equal(await naming.getByLabel("Name").inputValue(), "My captions");
    await naming.getByLabel("Name").fill("Night look");
    await dialogShot("5-save-look");
    await naming.getByRole("button", { name: "Save" }).click();
    await thisLook.getByText("Saved as “Night look”. The Brand panel offers it now.").waitFor();
    const kits = (await invoke(page, "list_brand_kit_choices", {})).value.kits;
    assert.deepEqual(kits.map((kit) => kit.name).sort(), ["Night look", "Studio"]);

    // Given to the project's other clips, which read it back.
    const clips = (await invoke(page, "get_project", { id: run.twoParts })).value.clips;
    const other = clips.find((clip) => clip.rank !== rank);
    assert.ok(other, "the project has another clip");
    await thisLook.getByRole("button", { name: "Use on every clip here" }).click();
    const asking = page.getByRole("dialog", { name: /^Use this look on \d+ other clips?\?$/ });
    await dialogShot("6-use-everywhere");
    await asking.getByRole("button", { name: /^Use on \d+ clips?$/ }).click();
    await thisLook.getByText(/^Given to \d+ other clips?\. Render (it|them) to see the look\.$/).waitFor({ timeout: 60_000 });
    await shot("7-given-everywhere");
    const given = await clipDocument(page, project, other.rank);
    assert.equal(given.captions.look.textColor, TEXT.hex);
    assert.equal(given.captions.look.highlightColor, HIGHLIGHT);

    const offered = await openTool(page, "Brand");
    await offered.getByRole("combobox", { name: "Brand kit" }).click();
    await page.getByRole("option", { name: "Night look" }).waitFor();
    await dialogShot("8-new-kit-offered");
    await page.keyboard.press("Escape");

    // A template from the canvas bar: its layout and caption style as one step.
    const before = await clipDocument(page, project, rank);
    await page.getByRole("button", { name: "Template", exact: true }).click();
    const templates = page.getByRole("dialog", { name: "Template" });
    await templates.getByRole("button", { name: "Cinematic" }).click();
    // Given once, the template is not offered again: the dialog closes.
    await templates.waitFor({ state: "detached" });
    await changeSaved(page, 120_000);
    const templated = await clipDocument(page, project, rank);
    assert.equal(templated.frame.layout, "letterbox");
    assert.equal(templated.captions.style, "centred");
    await page.getByRole("button", { name: "Template", exact: true }).click();
    await templates.getByRole("button", { name: "Cinematic" }).click();
    await templates.getByText("This clip already looks the way “Cinematic” asks.").waitFor();
    await dialogShot("9-template");
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Undo applying “Cinematic”" }).click();
    await changeSaved(page, 120_000);
    const back = await clipDocument(page, project, rank);
    assert.equal(back.frame.layout, before.frame.layout);
    assert.equal(back.captions.style, before.captions.style);
  } finally {
    await context.close();
  }
});
