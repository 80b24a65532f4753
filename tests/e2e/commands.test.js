// The editor's commands tried as a user would, on a clip the real engine made from
// a spoken video: the palette reframes and renders it, the shortcuts dialog keeps a
// new binding and refuses taken and reserved keys, the Properties panel changes a
// piece's speed and the Markers panel turns a named marker into a chapter.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { stat } from "node:fs/promises";
import { after, before, test } from "node:test";
import { freshFolders, invoke, openApp, screenshot } from "./support/harness.js";
import { startClipProject, stopClipProject } from "./support/clip-project.js";

const folders = await freshFolders();
const run = { running: undefined, browser: undefined, models: undefined, projectId: undefined };
const opened = { page: undefined, context: undefined, rank: undefined };

before(
  async () => {
    const { context } = await startClipProject(folders, run);
    await context.close();
  },
  { timeout: 400_000 },
);

after(async () => {
  await opened.context?.close();
  await stopClipProject(folders, run);
});

const shot = (name) => screenshot(opened.page, `commands-${name}`);
const clipDocument = async () => (await invoke(opened.page, "clip_spec", { id: run.projectId, rank: opened.rank })).value;
const saved = () => opened.page.getByText("Saved", { exact: true }).waitFor({ timeout: 30_000 });

/** Waits for an edit just made to be sent and saved: it waits 1.2 s before it is sent. */
async function changeSaved() {
  await opened.page.getByText("Saved", { exact: true }).waitFor({ state: "detached", timeout: 5_000 });
  await saved();
}

/** Opens the first clip's editor in the window the tests share, and notes the clip's rank. */
async function openEditor() {
  const { page } = opened;
  await page.getByRole("region", { name: "Recent projects" }).getByText("my first talk").click();
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  opened.rank = JSON.parse((await asked).postData()).rank;
  await saved();
}

/** Runs a command by its label from the palette. */
async function fromPalette(label) {
  const { page } = opened;
  await page.keyboard.press("Control+Shift+P");
  const search = page.getByRole("combobox", { name: "Search commands" });
  await search.fill(label);
  await page.getByRole("listbox", { name: "Commands" }).getByText(label, { exact: true }).first().waitFor();
  await search.press("Enter");
}

/** The clip's length from its document: the end of its last piece. */
function clipLengthMs(document) {
  if (document.sequence.length > 0) return document.sequence.at(-1).timelineEndMs;
  return document.edit.segments.at(-1).output.end;
}

/** The file an `asset://localhost/` address names. */
const assetPath = (address) => decodeURIComponent(new URL(address).pathname);

function probedLengthMs(path) {
  const probe = spawnSync("ffprobe", ["-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", "--", path], {
    encoding: "utf8",
  });
  assert.equal(probe.status, 0, probe.stderr);
  return Number(probe.stdout.trim()) * 1000;
}

test("the palette fits every piece to the frame, which saves, and renders the clip to a file of its length", async () => {
  Object.assign(opened, await openApp(run.browser, run.running));
  await openEditor();
  const { page } = opened;

  await page.keyboard.press("Control+A");
  await page.keyboard.press("Control+Shift+P");
  await page.getByRole("combobox", { name: "Search commands" }).fill("Fit to frame");
  await shot("1-palette-fit");
  await page.keyboard.press("Escape");
  await fromPalette("Fit to frame");
  await changeSaved();
  const banner = page.getByText(/The clip on disk is the one from before these changes/);
  await banner.waitFor({ timeout: 30_000 });
  await shot("2-fitted-saved");
  const fitted = await clipDocument();
  assert.ok(fitted.sequence.length > 0);
  assert.ok(
    fitted.sequence.every((piece) => piece.framing.kind === "fit"),
    JSON.stringify(fitted.sequence.map((piece) => piece.framing)),
  );

  const before = await stat(assetPath(fitted.render.url)).catch(() => null);
  const started = Date.now();
  await fromPalette("Render");
  await page.getByText(/^Rendering \d+%$/).waitFor({ timeout: 10_000 });
  await shot("3-rendering");
  await page.getByRole("button", { name: "Render", exact: true }).waitFor({ timeout: 300_000 });
  await banner.waitFor({ state: "detached", timeout: 30_000 });
  await shot("4-rendered");

  const rendered = await clipDocument();
  assert.equal(rendered.render.needsRender, false);
  const file = assetPath(rendered.render.url);
  const made = await stat(file);
  assert.ok(made.mtimeMs >= started - 1000, `${file} was not written by the render (before: ${before?.mtimeMs})`);
  const frameMs = 1000 / rendered.source.frameRate;
  const length = clipLengthMs(rendered);
  const probed = probedLengthMs(file);
  assert.ok(Math.abs(probed - length) <= frameMs, `the file lasts ${probed} ms, the clip ${length} ms`);
});

test("the shortcuts dialog refuses a taken key and a reserved one, and keeps a new binding after a reload", async () => {
  const { page } = opened;
  await page.keyboard.press("Shift+Slash");
  const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  await dialog.waitFor();
  await dialog.getByRole("textbox", { name: "Search shortcuts" }).fill("Go to In");
  const press = async (chord) => {
    await dialog.getByRole("button", { name: "Add a shortcut to Go to In" }).click();
    await dialog.getByRole("textbox", { name: "Press the keys for Go to In" }).press(chord);
  };

  await press("k");
  await dialog.getByText("K already runs Pause.").waitFor();
  await shot("5-k-taken");
  await dialog.getByRole("button", { name: "Keep it there" }).click();

  await press("Control+t");
  await dialog.getByText("The browser keeps Ctrl+T for itself. Try another.").waitFor();
  await shot("6-ctrl-t-reserved");
  await dialog.getByRole("textbox", { name: "Press the keys for Go to In" }).press("Escape");

  await press("Shift+KeyG");
  await dialog.getByRole("button", { name: "Remove Shift+G from Go to In" }).waitFor();
  await page.keyboard.press("Escape");

  await page.reload();
  await openEditor();
  await page.keyboard.press("Shift+Slash");
  await dialog.getByRole("textbox", { name: "Search shortcuts" }).fill("Go to In");
  await dialog.getByRole("button", { name: "Remove Shift+G from Go to In" }).waitFor();
  assert.equal(await dialog.getByRole("button", { name: "Remove K from Go to In" }).count(), 0);
  await shot("7-kept-after-reload");
  await page.keyboard.press("Escape");
});

test("the Properties panel of a piece changes its speed, which saves", async () => {
  const { page } = opened;
  const pieces = (await clipDocument()).sequence;
  assert.equal(pieces.length, 1, "the clip is one piece, so selecting everything selects it");
  // On a wide window a selection made while no tool is open opens Properties by itself.
  await page.keyboard.press("Control+A");
  const panel = page.getByRole("region", { name: "Tool panel" });
  const speed = panel.getByRole("combobox", { name: "Speed" });
  await speed.selectOption({ label: "1.5×" });
  await changeSaved();
  await shot("8-speed");
  const faster = await clipDocument();
  assert.equal(faster.sequence[0].speed, 1.5);
  const { sourceStartMs, sourceEndMs } = faster.sequence[0];
  assert.ok(Math.abs(clipLengthMs(faster) - (sourceEndMs - sourceStartMs) / 1.5) <= 1);
});

test("a marker named in the Markers panel shows in its chapters, and the name is saved", async () => {
  const { page } = opened;
  await page.getByRole("region", { name: "Canvas" }).click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Home");
  await page.keyboard.press("m");
  // Properties, open since the piece was selected, show the new marker.
  const panel = page.getByRole("region", { name: "Tool panel" });
  await panel.getByRole("textbox", { name: "A note" }).waitFor();
  await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Markers", exact: true }).click();
  const chapters = panel.getByRole("list", { name: "Chapters" });
  await chapters.getByText("0:00 General", { exact: true }).waitFor();
  const name = panel.getByRole("textbox", { name: "Name of the marker at 0:00" });
  await name.fill("The opening");
  await name.press("Enter");
  await chapters.getByText("0:00 The opening", { exact: true }).waitFor();
  await changeSaved();
  await shot("9-chapters");
  const [marker] = (await clipDocument()).markers;
  assert.equal(marker.name, "The opening");
});
