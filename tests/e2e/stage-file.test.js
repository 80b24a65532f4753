// The stage draws what the engine burns into the file: for every caption style (and with Heavy
// on), the caption in a frame grabbed from the rendered clip stands where the stage draws it, as
// high, as wide and in as many lines; a logo and a picture in the frame's corners and a line of text do too. Each is
// found in pixels on both sides: what a picture with it holds that the same picture without it
// does not. The stage and the file are kept side by side for each style.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { invoke, openApp, shotPath } from "./support/harness.js";
import { clipDocument, clipLengthMs, clipProjectForFile, openClipEditor, openProjectPage } from "./support/clip-project.js";

const run = await clipProjectForFile();

// Each case renders a file; the cases take their time on a busy machine.
const CASE_TIMEOUT = 300_000;
/** Boxes agree within this share of the frame's height. */
const WITHIN = 0.02;

const STYLES = [
  ["bold_social", {}],
  ["boxed", {}],
  ["centred", {}],
  ["clean", {}],
  ["contrast", {}],
  ["headline", {}],
  ["karaoke", {}],
  ["neon", {}],
  ["reveal", {}],
  ["spotlight", {}],
  ["subtitle", {}],
  ["ticker", {}],
  ["warm", {}],
  ["bold_social", { font_weight: "black" }, "heavy"],
  ["boxed", { font_weight: "black", scale: 1.3 }, "heavy-larger"],
  // A highlight over a style that boxes its spoken word colours the box; Capitals turned off.
  ["spotlight", { highlight_color: "#1d4ed8" }, "spotlight-blue"],
  ["bold_social", { uppercase: false }, "bold-lower"],
];

function ffmpeg(args) {
  const made = spawnSync("ffmpeg", ["-v", "error", "-nostdin", "-y", ...args], { maxBuffer: 1 << 28 });
  assert.equal(made.status, 0, String(made.stderr));
  return made.stdout;
}

/** A picture of one colour, as a file of the project's media. */
async function colourPicture(page, name, colour, size) {
  const file = join(run.folders.root, `${name}.png`);
  ffmpeg(["-f", "lavfi", "-i", `color=c=${colour}:s=${size}`, "-frames:v", "1", `file:${file}`]);
  const imported = await invoke(page, "import_media_file", { id: run.projectId, path: file });
  assert.ok(imported.ok, imported.error);
  return imported.value.path;
}

/** The frame of a file at `ms` as {width, height, data} with three bytes a pixel; also kept as a PNG at `png`. */
function frameAt(file, ms, png) {
  const probe = spawnSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "csv=p=0", file], {
    encoding: "utf8",
  });
  const [width, height] = probe.stdout.trim().split(",").map(Number);
  const at = ["-ss", String(ms / 1000), "-i", `file:${file}`, "-frames:v", "1"];
  if (png) ffmpeg([...at, `file:${png}`]);
  return { width, height, channels: 3, data: ffmpeg([...at, "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"]) };
}

/**
 * The stage's box against what is drawn in it: the size the stage lays its picture and captions
 * out for is the size of its box, and each deck's picture fills that box.
 */
async function assertStageFollowsItsBox(page) {
  const { box, laidOutFor, decks } = await page.evaluate(() => {
    const stage = document.querySelector("[data-slot=stage]");
    const size = (element) => {
      const { width, height } = element.getBoundingClientRect();
      return [width, height];
    };
    return {
      box: size(stage),
      laidOutFor: [Number.parseFloat(stage.style.width), Number.parseFloat(stage.style.height)],
      decks: [...stage.querySelectorAll("[data-slot=deck-layer][data-plan=painted] canvas, [data-slot=deck-layer]")].map(size),
    };
  });
  const near = (a, b) => Math.abs(a[0] - b[0]) <= 1 && Math.abs(a[1] - b[1]) <= 1;
  assert.ok(near(box, laidOutFor), `the stage's box is ${box.join("×")} px, its picture laid out for ${laidOutFor.join("×")} px`);
  for (const deck of decks) assert.ok(near(box, deck), `the stage's box is ${box.join("×")} px, a picture in it ${deck.join("×")} px`);
}

/** The stage as a screenshot shows it, with four bytes a pixel; its box checked against its picture first. */
async function stageAt(page, path) {
  await assertStageFollowsItsBox(page);
  const png = await page.locator("[data-slot=stage]").screenshot(path ? { path } : {});
  const { width, height, data } = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const paint = canvas.getContext("2d");
    paint.drawImage(picture, 0, 0);
    return { width: picture.width, height: picture.height, data: [...paint.getImageData(0, 0, picture.width, picture.height).data] };
  }, png.toString("base64"));
  return { width, height, channels: 4, data };
}

const pixel = ({ width, channels, data }, x, y) => {
  const i = (y * width + x) * channels;
  return [data[i], data[i + 1], data[i + 2]];
};
const distance = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);

/**
 * What `shown` holds that `bare` does not, as fractions of the frame's height (and its width as
 * one too), and the lines of it: runs of rows holding `inkColours` apart by more than `gap` of the height.
 */
function inkBox(shown, bare, { inkColours = [], gap = 0.01, wanted = null } = {}) {
  let box = null;
  const inkRows = [];
  for (let y = 0; y < shown.height; y++) {
    let inkInRow = 0;
    for (let x = 0; x < shown.width; x++) {
      const seen = pixel(shown, x, y);
      const changed = wanted ? distance(seen, wanted) < 90 : distance(seen, pixel(bare, x, y)) > 90;
      if (!changed) continue;
      if (inkColours.some((colour) => distance(seen, colour) < 80)) inkInRow++;
      box = box
        ? { left: Math.min(box.left, x), right: Math.max(box.right, x), top: Math.min(box.top, y), bottom: Math.max(box.bottom, y) }
        : { left: x, right: x, top: y, bottom: y };
    }
    if (inkInRow >= 2) inkRows.push(y);
  }
  assert.ok(box, "something shows");
  let lines = 0;
  inkRows.forEach((row, index) => {
    if (index === 0 || row - inkRows[index - 1] > gap * shown.height) lines++;
  });
  const h = shown.height;
  return {
    top: box.top / h,
    height: (box.bottom + 1 - box.top) / h,
    width: (box.right + 1 - box.left) / h,
    left: box.left / h,
    lines,
  };
}

/** The largest difference of the boxes' sides, in shares of the frame's height, as the test's note says it. */
const largestDifference = (stage, file) => Math.max(...["top", "height", "width", "left"].map((side) => Math.abs(stage[side] - file[side])));

function assertSameBox(stage, file, what) {
  for (const side of ["top", "height", "width", "left"])
    assert.ok(Math.abs(stage[side] - file[side]) <= WITHIN, `${what}: the ${side} on the stage ${stage[side].toFixed(4)}, in the file ${file[side].toFixed(4)}`);
}

/** A side-by-side picture of the stage and the file's frame, for a person to look at. */
function sideBySide(stagePng, filePng, name) {
  const out = shotPath(name);
  ffmpeg(["-i", `file:${stagePng}`, "-i", `file:${filePng}`, "-filter_complex", "[0]scale=-2:960[a];[1]scale=-2:960[b];[a][b]hstack", `file:${out}`]);
  return out;
}

/** A change to the clip sent as another window would send it. */
async function changeClip(page, rank, change) {
  const { revision } = await clipDocument(page, run, rank);
  const made = await invoke(page, "edit_clip", { id: run.projectId, rank, change: { ...change, base_revision: revision, edited_at_ms: Date.now() } });
  assert.ok(made.ok, made.error);
}

/** The clip rendered quickly, kept under its own name. */
async function renderedAs(page, rank, name) {
  const rendered = await invoke(page, "render_clip", { id: run.projectId, rank, preview: true });
  assert.ok(rendered.ok, rendered.error);
  const kept = join(run.folders.root, `${name}.mp4`);
  copyFileSync(rendered.value, kept);
  return kept;
}

/** A large window with the clip open, paused at `ms`, its picture drawn. */
async function stageOpenAt(ms) {
  const opened = await openApp(run.browser, run.running, { viewport: { width: 1500, height: 1500 } });
  await openProjectPage(opened.page);
  const rank = await openClipEditor(opened.page);
  const { page } = opened;
  await page.getByRole("button", { name: "Go to a moment" }).click();
  const field = page.getByRole("textbox", { name: "Go to timecode" });
  await field.fill((ms / 1000).toFixed(3));
  await field.press("Enter");
  await page.waitForFunction(
    () => [...document.querySelectorAll("[data-slot=deck]")].some((deck) => deck.readyState >= 2 && !deck.seeking),
    null,
    { timeout: 30_000 },
  );
  await page.evaluate(() => document.fonts.ready);
  return { ...opened, rank };
}

/** The stage with and without the layers `selector` names, which are hidden by turns; the handle for the captions always. */
async function stageWithAndWithout(page, selector, path) {
  const hide = (layers, hidden) =>
    page.evaluate(
      ([layers, hidden]) => {
        for (const layer of document.querySelectorAll(layers)) layer.style.visibility = hidden ? "hidden" : "";
      },
      [layers, hidden],
    );
  await hide('[aria-label="Move the captions up or down"]', true);
  const shown = await stageAt(page, path);
  await hide(selector, true);
  const bare = await stageAt(page);
  await hide(selector, false);
  return { shown, bare };
}

/** A moment in the middle of the second word of the clip's longest caption. */
function momentOfLongestCaption(document) {
  const phrases = document.captions.phrases.map((phrase) => phrase.words.filter((word) => !word.hidden));
  const longest = phrases.reduce((best, words) => (words.length > best.length ? words : best), []);
  assert.ok(longest.length >= 2, "the clip has a caption of two words or more");
  const { start, end } = longest[1].range;
  return Math.round((start + end) / 2);
}

test("every caption style, and Heavy, burns the caption the stage draws, where and as large as it draws it", { timeout: CASE_TIMEOUT * (STYLES.length + 2) }, async (t) => {
  const { page, context } = await openApp(run.browser, run.running);
  await openProjectPage(page);
  const rank = await openClipEditor(page);
  const document = await clipDocument(page, run, rank);
  const ms = momentOfLongestCaption(document);
  await changeClip(page, rank, { captions_enabled: false });
  const bareFile = frameAt(await renderedAs(page, rank, "no-captions"), ms);
  await changeClip(page, rank, { captions_enabled: true });
  await context.close();

  const failures = [];
  for (const [style, look, name = style] of STYLES) {
    const setup = await openApp(run.browser, run.running);
    await openProjectPage(setup.page);
    await changeClip(setup.page, rank, { caption_style: style, caption_look: look });
    const file = await renderedAs(setup.page, rank, name);
    await setup.context.close();

    const opened = await stageOpenAt(ms);
    try {
      const block = opened.page.locator("[data-slot=caption-layer] [data-slot=caption-block]");
      await block.waitFor();
      const drawn = await block.evaluate((element) => ({
        colours: [...new Set([...element.querySelectorAll("[data-slot=caption-line] > *")].map((word) => getComputedStyle(word).color))],
        fontPx: Number.parseFloat(getComputedStyle(element).fontSize),
      }));
      const inkColours = drawn.colours.map((css) => css.match(/\d+/g).slice(0, 3).map(Number));
      const stagePng = join(run.folders.root, `${name}-stage.png`);
      const { shown, bare } = await stageWithAndWithout(opened.page, "[data-slot=caption-layer]", stagePng);
      // Lines are apart by more than a quarter of the font's size; a letter's parts by less.
      const gap = (0.25 * drawn.fontPx) / shown.height;
      const onStage = inkBox(shown, bare, { inkColours, gap });
      const filePng = join(run.folders.root, `${name}-file.png`);
      const inFile = inkBox(frameAt(file, ms, filePng), bareFile, { inkColours, gap });
      sideBySide(stagePng, filePng, `stage-file-${name}`);
      t.diagnostic(`${name}: ${onStage.lines} and ${inFile.lines} lines, sides apart by at most ${largestDifference(onStage, inFile).toFixed(4)} of the height`);
      try {
        assertSameBox(onStage, inFile, name);
        assert.equal(onStage.lines, inFile.lines, `${name}: ${onStage.lines} lines on the stage, ${inFile.lines} in the file`);
      } catch (error) {
        failures.push(error.message);
      }
    } finally {
      await opened.context.close();
    }
  }
  assert.deepEqual(failures, []);
});

test("a logo and a picture in corners stand where the stage shows them, whole, and a line of text where it shows it", { timeout: CASE_TIMEOUT * 2 }, async (t) => {
  const setup = await openApp(run.browser, run.running);
  await openProjectPage(setup.page);
  const rank = await openClipEditor(setup.page);
  const end = Math.round(clipLengthMs(await clipDocument(setup.page, run, rank)));
  // A wide logo in the top right corner, as a brand kit lays it, and a tall picture in the bottom left, as the Media panel does.
  const logo = await colourPicture(setup.page, "logo", "0xff00ff", "320x120");
  const picture = await colourPicture(setup.page, "picture", "0x00ff00", "120x240");
  const corner = (path, where, scale) => ({ kind: "image", path, start_ms: 0, end_ms: end, placement: "corner", corner: where, scale, opacity: 1 });
  // And a line of text put on screen, in a box of its own, against the box's left side.
  const line = {
    kind: "text",
    text: "Left in its box",
    size: 0.05,
    color: "#00ffff",
    start_ms: 0,
    end_ms: end,
    placement: "rect",
    area: { x: 0.1, y: 0.45, width: 0.8, height: 0.12 },
    opacity: 1,
    look: { bold: true, align: "left" },
  };
  await changeClip(setup.page, rank, {
    captions_enabled: false,
    overlays: [corner(logo, "top_right", 0.2), corner(picture, "bottom_left", 0.16), line],
  });
  const file = await renderedAs(setup.page, rank, "corners");
  await setup.context.close();

  const ms = 1000;
  const opened = await stageOpenAt(ms);
  try {
    await opened.page.waitForFunction(() => [...document.querySelectorAll("[data-slot=media-overlay] img")].every((img) => img.naturalWidth > 0));
    const stagePng = join(run.folders.root, "corners-stage.png");
    const { shown } = await stageWithAndWithout(opened.page, "[data-slot=caption-layer]", stagePng);
    const filePng = join(run.folders.root, "corners-file.png");
    const frame = frameAt(file, ms, filePng);
    sideBySide(stagePng, filePng, "stage-file-corners");
    for (const [what, colour] of [
      ["the logo", [255, 0, 255]],
      ["the picture", [0, 255, 0]],
      ["the line of text", [0, 255, 255]],
    ]) {
      const onStage = inkBox(shown, null, { wanted: colour });
      const inFile = inkBox(frame, null, { wanted: colour });
      t.diagnostic(`${what}: sides apart by at most ${largestDifference(onStage, inFile).toFixed(4)} of the height`);
      assertSameBox(onStage, inFile, what);
    }
    // Whole: the logo's own shape, not a square cut from it.
    const logoOnStage = inkBox(shown, null, { wanted: [255, 0, 255] });
    assert.ok(Math.abs(logoOnStage.width / logoOnStage.height - 320 / 120) < 0.15, `the logo shows whole: ${JSON.stringify(logoOnStage)}`);
  } finally {
    await opened.context.close();
  }
});

test("text lines wrap, take capitals and fall back to the emoji and Japanese faces in the file as on the stage", { timeout: CASE_TIMEOUT * 2 }, async (t) => {
  const setup = await openApp(run.browser, run.running);
  await openProjectPage(setup.page);
  const rank = await openClipEditor(setup.page);
  const end = Math.round(clipLengthMs(await clipDocument(setup.page, run, rank)));
  const line = (text, colour, size, area, look = {}) => ({
    kind: "text",
    text,
    size,
    color: colour,
    start_ms: 0,
    end_ms: end,
    placement: "rect",
    area,
    opacity: 1,
    look,
  });
  // Each line in a colour of its own, apart from the others.
  const LINES = [
    ["a long line", [0, 255, 255], line("A LINE OF TEXT LONG ENOUGH TO WRAP ONTO TWO LINES", "#00ffff", 0.045, { x: 0.1, y: 0.03, width: 0.8, height: 0.3 })],
    ["capitals on accented words", [128, 0, 255], line("café naïve straße señor", "#8000ff", 0.04, { x: 0.05, y: 0.37, width: 0.9, height: 0.1 }, { uppercase: true })],
    ["an emoji and Japanese letters", [255, 0, 255], line("Party 🎉 time 日本", "#ff00ff", 0.05, { x: 0.1, y: 0.49, width: 0.8, height: 0.1 })],
    // As the Text panel's lower third lays it: left in a wide box, over a half-see-through black box.
    [
      "the lower third",
      [0, 255, 0],
      line("Name Surname · What they do, and the show they host every week", "#00ff00", 0.034, { x: 0.06, y: 0.66, width: 0.88, height: 0.08 }, {
        align: "left",
        background: "#000000a6",
      }),
    ],
  ];
  await changeClip(setup.page, rank, { captions_enabled: false, overlays: LINES.map(([, , overlay]) => overlay) });
  const file = await renderedAs(setup.page, rank, "text-lines");
  await setup.context.close();

  const ms = 1000;
  const opened = await stageOpenAt(ms);
  try {
    await opened.page.locator("[data-slot=text-overlay]").first().waitFor();
    const stagePng = join(run.folders.root, "text-lines-stage.png");
    const { shown } = await stageWithAndWithout(opened.page, "[data-slot=caption-layer]", stagePng);
    const filePng = join(run.folders.root, "text-lines-file.png");
    const frame = frameAt(file, ms, filePng);
    sideBySide(stagePng, filePng, "stage-file-text-lines");
    const failures = [];
    for (const [what, colour, overlay] of LINES) {
      // Lines are apart by more than a quarter of the font's size; a letter's parts by less.
      const found = { wanted: colour, inkColours: [colour], gap: 0.25 * overlay.size };
      const onStage = inkBox(shown, null, found);
      const inFile = inkBox(frame, null, found);
      t.diagnostic(`${what}: ${onStage.lines} and ${inFile.lines} lines, sides apart by at most ${largestDifference(onStage, inFile).toFixed(4)} of the height`);
      try {
        assertSameBox(onStage, inFile, what);
        assert.equal(onStage.lines, inFile.lines, `${what}: ${onStage.lines} lines on the stage, ${inFile.lines} in the file`);
      } catch (error) {
        failures.push(error.message);
      }
    }
    assert.deepEqual(failures, []);
  } finally {
    await opened.context.close();
  }
});
