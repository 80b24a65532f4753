// A running program whose models are installed and whose first project, made by
// the real engine from a spoken video, has clips to edit.
import { writeFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { after, before } from "node:test";
import { freshFolders, installComponents, invoke, launchBrowser, openApp, startProgram, stopRun } from "./harness.js";
import { makeVideo } from "./media.js";
import { startModelServer } from "./model-server.js";

/** Starts a project from the next file the dialog answers and waits until its clips can be edited. */
export async function startProjectFromFile(page, fileName, timeout = 240_000) {
  await page.getByRole("button", { name: "Choose a file" }).click();
  await page.getByText(fileName).first().waitFor();
  await page.getByRole("button", { name: "Start processing" }).click();
  await page.getByRole("button", { name: "Edit this clip" }).first().waitFor({ timeout });
}

/**
 * Fills `run` with the program, its browser and model server and the project's id.
 * `moreFiles(video)` gives the files the open dialog answers after the video;
 * `recordingOf(video)` the file the project starts from, the spoken video itself unless given.
 */
export async function startClipProject(folders, run, moreFiles = () => [], recordingOf = (video) => video) {
  const video = recordingOf(makeVideo(folders.root));
  const answers = join(folders.root, "dialog-answers.json");
  await writeFile(answers, JSON.stringify({ open: [video, ...moreFiles(video)] }));
  run.models = await startModelServer();
  run.running = await startProgram(folders, {
    QUESK_DIALOG_ANSWERS: answers,
    QUESK_MODEL_TABLE: await run.models.writeTable(folders.root),
  });
  run.browser = await launchBrowser();
  const { page, context } = await openApp(run.browser, run.running, { setup: true });
  await installComponents(page);
  await page.getByRole("button", { name: "Browse projects" }).click();
  await page.getByRole("button", { name: "Start a project" }).click();
  await startProjectFromFile(page, basename(video));
  run.projectId = (await invoke(page, "list_projects_page", { asked: {} })).value.projects[0].id;
  return { page, context, video };
}

export const stopClipProject = (folders, run) =>
  stopRun({ browser: run.browser, running: run.running, servers: [run.models], folders });

/**
 * One program and one project for the tests of a file, started before the first test and
 * stopped, with its folders removed, after the last. `moreFiles` and `recordingOf` are as
 * for `startClipProject`; `prepare(page)` runs in the first window before it closes.
 * Read `running`, `browser` and `projectId` from the answer once the tests run. Node runs a
 * file's top-level `before` hooks side by side, so work that needs the project goes in
 * `prepare` or in the tests themselves.
 */
export async function clipProjectForFile({ moreFiles, recordingOf, prepare, timeout = 400_000 } = {}) {
  const folders = await freshFolders();
  const run = { folders, running: undefined, browser: undefined, models: undefined, projectId: undefined };
  before(
    async () => {
      const { page, context } = await startClipProject(folders, run, moreFiles, recordingOf);
      await prepare?.(page);
      await context.close();
    },
    { timeout },
  );
  after(() => stopClipProject(folders, run));
  return run;
}

/** Waits for the header's save state to read `text`. */
export const saveState = (page, text, timeout = 30_000) => page.getByText(text, { exact: true }).waitFor({ timeout });

/** Waits for an edit just made to be sent and saved: it is sent after a short pause. */
export async function changeSaved(page, timeout = 30_000) {
  await page.getByText("Saved", { exact: true }).waitFor({ state: "detached", timeout: 5_000 });
  await saveState(page, "Saved", timeout);
}

/** Opens the project's page from the home screen's recent projects. */
export async function openProjectPage(page, project = "my first talk") {
  await page.getByRole("region", { name: "Recent projects" }).getByText(project).click();
  await page.getByRole("heading", { name: project }).waitFor();
}

/**
 * Opens the first clip card's editor and answers the clip's rank, read from the editor's own
 * request; unless `saved` is false, waits until the editor shows the clip saved.
 */
export async function openClipEditor(page, { saved = true } = {}) {
  const asked = page.waitForRequest((request) => request.url().endsWith("/ipc/clip_spec"));
  await page.getByRole("button", { name: "Edit this clip" }).first().click();
  const { rank } = JSON.parse((await asked).postData());
  if (saved) await saveState(page, "Saved");
  return rank;
}

/** A fresh window on the project's page. */
export async function openProjectWindow(run, project = "my first talk") {
  const opened = await openApp(run.browser, run.running);
  await openProjectPage(opened.page, project);
  return opened;
}

/** A fresh window with the project's first clip open in the editor, and that clip's rank. */
export async function openClip(run, project = "my first talk") {
  const opened = await openProjectWindow(run, project);
  return { ...opened, rank: await openClipEditor(opened.page) };
}

/** The clip's document as the program keeps it. */
export const clipDocument = async (page, run, rank) => (await invoke(page, "clip_spec", { id: run.projectId, rank })).value;

/** The clip's length in a document: the end of its last piece, else its kept parts end to end. */
export const clipLengthMs = (document) =>
  document.sequence.at(-1)?.timelineEndMs ??
  document.edit.segments.reduce((sum, { source }) => sum + source.end - source.start, 0);

/** The timeline's readout "playhead / length", as milliseconds of length. */
export async function lengthShown(page, frameRate) {
  const text = await page.getByLabel("Playhead and clip length").textContent();
  const [hours, minutes, seconds, frames] = text.split(" / ")[1].split(":").map(Number);
  return ((hours * 60 + minutes) * 60 + seconds) * 1000 + (frames * 1000) / frameRate;
}

/**
 * Drags the Video row's last end grip `ms` earlier, zoomed in until a pixel is less than a
 * frame, and answers the length shown before. `whileHeld()` runs before the release.
 */
export async function dragClipEndEarlier(page, ms, frameRate, whileHeld = async () => {}) {
  const before = await lengthShown(page, frameRate);
  const timeline = page.getByRole("region", { name: "Timeline" });
  const grip = timeline.getByRole("separator", { name: /^End of piece/ }).last();
  const placed = async () => {
    await grip.scrollIntoViewIfNeeded();
    const row = await timeline.getByRole("list", { name: "Video" }).boundingBox();
    const box = await grip.boundingBox();
    return { box, pxPerMs: (box.x + box.width - row.x) / before };
  };
  let { box, pxPerMs } = await placed();
  while (pxPerMs * (1000 / frameRate) <= 1) {
    await timeline.getByRole("button", { name: "Zoom in" }).click();
    ({ box, pxPerMs } = await placed());
  }
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  // Alt turns snapping off, so the edge lands where the pointer leaves it.
  await page.keyboard.down("Alt");
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x - ms * pxPerMs, y, { steps: 10 });
  await timeline.getByRole("status").waitFor();
  await whileHeld();
  await page.mouse.up();
  await page.keyboard.up("Alt");
  return before;
}
