// The editor's transcript and captions tried as a user would, on a clip the real engine made from
// a spoken video: a misheard word is retyped and corrected everywhere it is said, the captions
// are restyled, saved as subtitles, a word is replaced everywhere, and a word cut with Delete
// renders, the clip being up to date whenever undo and redo bring it back to what was rendered.
import assert from "node:assert/strict";
import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { test } from "node:test";
import { invoke, openApp, screenshot } from "./support/harness.js";
import { probeMedia } from "./support/media.js";
import {
  changeSaved,
  clipLengthMs,
  clipProjectForFile,
  dragClipEndEarlier,
  openClipEditor,
  openProjectPage,
  saveState,
} from "./support/clip-project.js";

const run = await clipProjectForFile();
const { folders } = run;

const EDGES = /^([^\p{L}\p{N}]*)(.*?)([^\p{L}\p{N}]*)$/su;
const core = (text) => EDGES.exec(text)[2].toLowerCase();
const withCore = (text, replacement) => text.replace(EDGES, `$1${replacement}$3`);

/** Every caption word with its place, in reading order. */
const wordsOf = (document) =>
  document.captions.phrases.flatMap((phrase, p) => phrase.words.map((word, w) => ({ ...word, place: [p, w] })));

/** The first word of the clip said more than once, with the other places it is said. */
function repeatedWord(words) {
  const chosen = words.find((word) => core(word.text) && words.some((other) => other !== word && core(other.text) === core(word.text)));
  assert.ok(chosen, `The clip says no word twice: ${words.map((word) => word.text).join(" ")}`);
  return { chosen, others: words.filter((word) => word !== chosen && core(word.text) === core(chosen.text)) };
}

/** Opens the project's first clip in the editor; `read` gives its document as the program has it. */
async function openClip(page) {
  await openProjectPage(page);
  const rank = await openClipEditor(page);
  return { rank, read: async () => (await invoke(page, "clip_spec", { id: run.projectId, rank })).value };
}

const saved = (page) => saveState(page, "Saved");

/** The caption the stage shows. */
const stageCaption = (page) => page.locator("[data-slot=caption-layer] [data-slot=caption-block]");

async function openCaptionsPanel(page) {
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Captions", exact: true }).click();
  return page.getByRole("region", { name: "Tool panel" });
}

test("choosing a word in the transcript moves no word, so that a double click opens the word it pressed", async () => {
  const { page, context } = await openApp(run.browser, run.running, { viewport: { width: 1280, height: 720 } });
  try {
    await openClip(page);
    const words = page.getByRole("region", { name: "Transcript" }).getByRole("group", { name: "Words" }).getByRole("button");
    await words.first().waitFor();
    const places = () => words.evaluateAll((buttons) => buttons.map((button) => JSON.stringify(button.getBoundingClientRect())));
    const before = await places();
    // The last word shown: choosing it opens what to do with it below the words.
    const last = words.nth(before.length - 1);
    await last.click();
    await page.getByRole("toolbar", { name: "What to do with the selected words" }).getByTitle("Clear the selection (Esc)").waitFor();
    assert.deepEqual(await places(), before, "choosing a word moved the words");
    const text = await last.textContent();
    await last.dblclick();
    const field = page.getByRole("textbox", { name: "What the word should say" });
    assert.equal(await field.inputValue(), text);
    await screenshot(page, "transcript-0-word-field");
    await field.press("Escape");
  } finally {
    await context.close();
  }
});

test("a word retyped in the transcript and corrected everywhere is saved in every place it is said", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const { read } = await openClip(page);
    const { chosen, others } = repeatedWord(wordsOf(await read()));

    const transcript = page.getByRole("region", { name: "Transcript" });
    await transcript.getByRole("button", { name: chosen.text, exact: true }).first().waitFor();
    await screenshot(page, "transcript-1-opened");

    await transcript.getByRole("button", { name: chosen.text, exact: true }).first().dblclick();
    const field = transcript.getByRole("textbox", { name: "What the word should say" });
    await field.fill("Quesk");
    await screenshot(page, "transcript-2-retyping");
    await field.press("Enter");
    const correctAll = transcript.getByRole("button", { name: `Correct all ${others.length + 1}`, exact: true });
    await correctAll.waitFor();
    await transcript
      .getByText(`“${chosen.text}” is said ${others.length} more ${others.length === 1 ? "time" : "times"}.`, { exact: false })
      .waitFor();
    await screenshot(page, "transcript-3-offer");
    await correctAll.click();
    // Edits wait a moment before they are sent, so the unsaved state always shows first.
    await page.getByText("Unsaved changes", { exact: true }).waitFor();
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 30_000 });
    await screenshot(page, "transcript-4-saved");

    const after = wordsOf(await read());
    const at = ([p, w]) => after.find(({ place }) => place[0] === p && place[1] === w);
    assert.equal(at(chosen.place).text, "Quesk");
    // Each other word keeps the punctuation around it.
    for (const other of others) assert.equal(at(other.place).text, withCore(other.text, "Quesk"));

    // The corrected word takes the playhead to its time, where the stage's caption says it.
    await transcript.getByRole("button", { name: "Quesk", exact: true }).first().click();
    const playhead = Number(await page.getByRole("slider", { name: "Drag the playhead" }).getAttribute("aria-valuenow"));
    const { range } = at(chosen.place);
    assert.ok(playhead >= range.start - 1 && playhead < range.end, `the playhead is at ${playhead} ms, the word at ${JSON.stringify(range)}`);
    // The words are drawn apart, with no spaces between them in the text.
    await stageCaption(page).filter({ hasText: /quesk/i }).waitFor();
    await screenshot(page, "transcript-4b-stage-corrected");
  } finally {
    await context.close();
  }
});

test("captions restyled in the panel show on the stage in their typeface and are saved", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const { read } = await openClip(page);
    const panel = await openCaptionsPanel(page);
    await panel.getByRole("button", { name: "Karaoke", exact: true }).click();
    await panel.getByRole("tab", { name: "Font" }).click();
    await panel.getByRole("combobox", { name: "Caption typeface" }).click();
    await page.getByRole("option", { name: "Anton", exact: true }).click();
    await panel.getByRole("tab", { name: "Effects" }).click();
    const outline = panel.getByRole("switch", { name: "Outline", exact: true });
    if ((await outline.getAttribute("aria-checked")) !== "true") await outline.click();
    await panel.getByLabel("Outline colour").fill("#ff2d55");

    // A word of the transcript takes the playhead to it, so the stage shows its caption.
    const [first] = wordsOf(await read());
    await page.getByRole("region", { name: "Transcript" }).getByRole("button", { name: first.text, exact: true }).first().click();
    const block = stageCaption(page);
    await block.waitFor();
    const family = await block.evaluate((element) => getComputedStyle(element).fontFamily);
    assert.match(family, /^"Quesk Anton"/);
    await page.waitForFunction(
      () =>
        document.fonts.check('32px "Quesk Anton"') &&
        [...document.fonts].some((face) => face.family.replaceAll('"', "") === "Quesk Anton" && face.status === "loaded"),
    );
    await saved(page);
    await screenshot(page, "transcript-5-restyled");

    const { captions } = await read();
    assert.equal(captions.style, "karaoke");
    assert.equal(captions.look.typeface, "anton");
    assert.equal(captions.look.outlineColor, "#ff2d55");
  } finally {
    await context.close();
  }
});

/** SRT cues as {start, end, text}, times in milliseconds. */
function readSrt(text) {
  const time = (stamp) => {
    const [, h, m, s, ms] = /^(\d+):(\d\d):(\d\d),(\d\d\d)$/.exec(stamp);
    return ((Number(h) * 60 + Number(m)) * 60 + Number(s)) * 1000 + Number(ms);
  };
  return text
    .trim()
    .split(/\n\n/)
    .map((cue, i) => {
      const [number, times, ...lines] = cue.split("\n");
      assert.equal(number, String(i + 1));
      const [start, end] = times.split(" --> ").map(time);
      return { start, end, text: lines.join("\n") };
    });
}

test("the captions of a clip trimmed on the timeline, saved as SRT, hold what the stage shows, timed to the trimmed clip", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const { read } = await openClip(page);
    const untrimmed = await read();
    await dragClipEndEarlier(page, 2000, untrimmed.source.frameRate);
    await saveState(page, "Unsaved changes");
    await saved(page);
    const panel = await openCaptionsPanel(page);
    const target = join(folders.root, "captions.srt");
    await writeFile(join(folders.root, "dialog-answers.json"), JSON.stringify({ save: [target] }));
    await panel.getByRole("button", { name: "Save subtitles" }).click();
    await panel.getByText(/^Saved “.+\.srt”\.$/).waitFor();
    await screenshot(page, "transcript-6-subtitles");

    const cues = readSrt(await readFile(target, "utf8"));
    const document = await read();
    const phrases = document.captions.phrases
      .map((phrase) => phrase.words.filter((word) => !word.hidden))
      .filter((shown) => shown.length > 0);
    assert.deepEqual(
      cues,
      phrases.map((shown) => ({
        start: Math.round(shown[0].range.start),
        end: Math.round(shown.at(-1).range.end),
        text: shown.map((word) => word.text).join(" "),
      })),
    );
    const length = clipLengthMs(document);
    assert.ok(Math.abs(clipLengthMs(untrimmed) - 2000 - length) <= 1000 / untrimmed.source.frameRate, `the trimmed clip lasts ${length} ms`);
    assert.ok(cues.at(-1).end <= length, `The last cue ends at ${cues.at(-1).end} ms, after the clip's ${length} ms`);
    const spokenLast = Math.max(...wordsOf(untrimmed).filter((word) => !word.hidden).map((word) => word.range.end));
    assert.ok(spokenLast > length, `the trim cut no caption off: the last word ended at ${spokenLast} ms`);

    // The stage shows the first cue's words at its middle.
    await page.getByRole("region", { name: "Transcript" }).getByRole("button", { name: phrases[0][0].text, exact: true }).first().click();
    const shown = (await stageCaption(page).innerText()).replace(/\s+/g, " ").trim();
    assert.equal(shown.toLowerCase(), cues[0].text.toLowerCase());
  } finally {
    await context.close();
  }
});

test("a word replaced from the transcript changes every place it is said and is saved", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const { read } = await openClip(page);
    const { chosen, others } = repeatedWord(wordsOf(await read()));
    const transcript = page.getByRole("region", { name: "Transcript" });
    await transcript.getByLabel("Search the transcript").fill(core(chosen.text));
    await transcript.getByRole("button", { name: "Replace words" }).click();
    await transcript.getByRole("textbox", { name: "Replace with" }).fill("Kestrel");
    const replace = transcript.getByRole("button", { name: `Replace all (${others.length + 1})` });
    await replace.waitFor();
    await screenshot(page, "transcript-7-replacing");
    await replace.click();
    await page.getByText("Unsaved changes", { exact: true }).waitFor();
    await saved(page);
    await screenshot(page, "transcript-8-replaced");

    const after = wordsOf(await read());
    const at = ([p, w]) => after.find(({ place }) => place[0] === p && place[1] === w);
    for (const word of [chosen, ...others]) assert.equal(at(word.place).text, withCore(word.text, "Kestrel"));
  } finally {
    await context.close();
  }
});

test("a word cut with Delete renders, and the clip is up to date whenever undo and redo bring back what was rendered", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    const { read } = await openClip(page);
    const render = page.getByRole("button", { name: "Render", exact: true });
    const outOfDate = page.getByText(/^The clip on disk is the one from before these changes/);
    const rendered = async (name) => {
      await render.click();
      await page.getByText(/^Rendering \d+%$/).waitFor({ timeout: 60_000 });
      await render.waitFor({ timeout: 300_000 });
      await outOfDate.waitFor({ state: "detached", timeout: 30_000 });
      await screenshot(page, `transcript-${name}`);
      return read();
    };
    // The tests before this one changed the clip without rendering it.
    if ((await read()).render.needsRender) await rendered("9-rendered-before");

    const second = wordsOf(await read()).filter((word) => !word.hidden)[1];
    const transcript = page.getByRole("region", { name: "Transcript" });
    await transcript.locator(`[data-target-phrase="${second.place[0]}"][data-target-word="${second.place[1]}"]`).click();
    await page.keyboard.press("Delete");
    await changeSaved(page);
    await outOfDate.waitFor();
    await screenshot(page, "transcript-10-word-cut");

    await page.getByRole("button", { name: "Undo cutting" }).click();
    await changeSaved(page);
    await outOfDate.waitFor({ state: "detached", timeout: 30_000 });
    assert.equal((await read()).render.needsRender, false);
    await page.getByRole("button", { name: "Redo cutting" }).click();
    await changeSaved(page);
    await outOfDate.waitFor();

    const cut = await rendered("11-word-cut-rendered");
    assert.equal(await page.getByText(/^ffmpeg could not/).count(), 0, "the render failed");
    const length = clipLengthMs(cut);
    const probed = probeMedia(decodeURIComponent(new URL(cut.render.url).pathname)).ms;
    assert.ok(Math.abs(probed - length) <= 1000 / cut.source.frameRate, `the file lasts ${probed} ms, the clip ${length} ms`);
  } finally {
    await context.close();
  }
});
