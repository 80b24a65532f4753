// A running program whose models are installed and whose first project, made by
// the real engine from a spoken video, has clips to edit.
import { writeFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { invoke, launchBrowser, openApp, startProgram, stopRun } from "./harness.js";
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
  await page.getByRole("button", { name: "Install components" }).click();
  await page.getByRole("button", { name: "Components verified" }).waitFor({ timeout: 60_000 });
  await page.getByRole("button", { name: "Browse projects" }).click();
  await page.getByRole("button", { name: "Start a project" }).click();
  await startProjectFromFile(page, basename(video));
  run.projectId = (await invoke(page, "list_projects_page", { asked: {} })).value.projects[0].id;
  return { page, context, video };
}

export const stopClipProject = (folders, run) =>
  stopRun({ browser: run.browser, running: run.running, servers: [run.models], folders });
