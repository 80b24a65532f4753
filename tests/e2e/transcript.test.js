// The editor's transcript tried as a user would, on a clip the real engine made from a spoken
// video: a misheard word is retyped and corrected everywhere it is said.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshFolders, invoke, openApp, screenshot } from "./support/harness.js";
import { startClipProject, stopClipProject } from "./support/clip-project.js";

const folders = await freshFolders();
const run = { running: undefined, browser: undefined, models: undefined, projectId: undefined };

before(
  async () => {
    const { context } = await startClipProject(folders, run);
    await context.close();
  },
  { timeout: 400_000 },
);

after(() => stopClipProject(folders, run));

const EDGES = /^([^\p{L}\p{N}]*)(.*?)([^\p{L}\p{N}]*)$/su;
const core = (text) => EDGES.exec(text)[2].toLowerCase();
const withCore = (text, replacement) => text.replace(EDGES, `$1${replacement}$3`);

/** Every caption word with its place, in reading order. */
const wordsOf = (document) =>
  document.captions.phrases.flatMap((phrase, p) => phrase.words.map((word, w) => ({ ...word, place: [p, w] })));

test("a word retyped in the transcript and corrected everywhere is saved in every place it is said", async () => {
  const { page, context } = await openApp(run.browser, run.running);
  try {
    await page.getByRole("region", { name: "Recent projects" }).getByText("my first talk").click();
    await page.getByRole("heading", { name: "my first talk" }).waitFor();
    const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
    await page.getByRole("button", { name: "Edit this clip" }).first().click();
    const { rank } = JSON.parse((await asked).postData());
    await page.getByText("Saved", { exact: true }).waitFor({ timeout: 30_000 });
    const read = async () => (await invoke(page, "clip_spec", { id: run.projectId, rank })).value;

    const words = wordsOf(await read());
    // The first word of the clip said more than once, so that "Correct all" is offered.
    const chosen = words.find((word) => core(word.text) && words.some((other) => other !== word && core(other.text) === core(word.text)));
    assert.ok(chosen, `The clip says no word twice: ${words.map((word) => word.text).join(" ")}`);
    const others = words.filter((word) => word !== chosen && core(word.text) === core(chosen.text));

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
  } finally {
    await context.close();
  }
});
