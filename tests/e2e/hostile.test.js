// The commands that take a path from outside, tried as a hostile user would:
// a pipe, a device, a socket, a NUL, a link out, a vanished, an empty and a
// huge sparse file. Each is refused with its sentence, nothing outside is
// written or served, the program answers other commands meanwhile, and a stop
// signal ends it even while its probes wait.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { lstat, mkdir, readdir, readFile, symlink, truncate, unlink, writeFile } from "node:fs/promises";
import { createServer } from "node:net";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { freshFolders, projectRecord, send, sessionCookie, startProgram, writeJson } from "./support/harness.js";
import { makeVideo } from "./support/media.js";

const NOT_A_FILE = "This is a device, a pipe, a socket or a folder, not a file. Choose a media file.";
const NUL = "The file's path holds a character no file name may hold. Choose the file again.";
const GONE = "That file is not on this machine.";
const NOT_A_VIDEO = "This file can't be read as a video. It may be damaged, or not a video at all.";
const NOT_MUSIC = "Choose an MP3, WAV, M4A or AAC file for the music bed.";
const TOO_LARGE = "The selected asset exceeds the file size limit.";
const NOT_ITS_DOCUMENT =
  "That clip's document is not a file of its own in this project's work folder, so it was left alone. " +
  "Run the project again to make it anew.";
// The library import and a project's media refuse alike; a sentence in a list
// is given once the engine has read the file.
const AS_MEDIA = {
  pipe: NOT_A_FILE,
  device: NOT_A_FILE,
  socket: NOT_A_FILE,
  nul: NUL,
  link: [NOT_A_VIDEO],
  gone: GONE,
  empty: NOT_A_VIDEO,
  huge: [NOT_A_VIDEO],
};
// A refusal made before any child runs is given at once; one that needs the
// engine's reading of the file is bounded by the probe's own time limit.
const AT_ONCE_MS = 2_000;
const ENGINE_READ_MS = 30_000;

const folders = await freshFolders();
const outside = join(folders.root, "outside");
const secret = join(outside, "secret.txt");
const projectId = "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e";
const engineJobId = "0b7e4d0c-3a51-4c2e-9f4a-7d1c2b3a4e5f";
const work = join(folders.appData, "jobs", engineJobId);
const sockets = [];
let running, cookie, video, tone, documents;

function run(argv) {
  const done = spawnSync(argv[0], argv.slice(1), { encoding: "utf8" });
  if (done.status !== 0) throw new Error(`${argv.join(" ")} failed: ${done.stderr}`);
}

/** A Unix socket listening at `path` for as long as the file runs. */
async function socketAt(path) {
  const server = createServer();
  await new Promise((listening) => server.listen(path, listening));
  sockets.push(server);
}

/** The eight hostile files for one extension, in `folder`; `valid` is a real file the NUL path starts with. */
async function hostileFiles(folder, extension, valid) {
  await mkdir(folder, { recursive: true });
  const at = (name) => join(folder, name + extension);
  run(["mkfifo", at("pipe")]);
  await socketAt(at("s")); // short: a socket's path has room for little more than 100 bytes
  await symlink(secret, at("link"));
  await writeFile(at("gone"), "soon gone");
  await unlink(at("gone"));
  await writeFile(at("empty"), "");
  await writeFile(at("huge"), "");
  await truncate(at("huge"), 2 ** 31); // sparse: nothing is written
  return {
    pipe: at("pipe"),
    device: "/dev/zero",
    socket: at("s"),
    nul: `${valid}\u0000/../../../secret.txt`,
    link: at("link"),
    gone: at("gone"),
    empty: at("empty"),
    huge: at("huge"),
  };
}

/** Whether the process runs; one that ended but was not yet reaped by its new parent does not. */
async function alive(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, "utf8").catch(() => "");
  return stat !== "" && stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
}

async function invoke(name, args) {
  const answer = await send(running, {
    method: "POST",
    path: `/ipc/${name}`,
    body: JSON.stringify(args),
    headers: { Cookie: cookie, Origin: running.origin, "Content-Type": "application/json" },
  });
  return answer.status === 200 ? { ok: true, value: JSON.parse(answer.body) } : { ok: false, error: answer.body };
}

/** Every entry below `folder` as it stands, small files with their bytes, to show that nothing there changed. */
async function snapshot(folder) {
  const entries = {};
  for (const name of await readdir(folder, { recursive: true })) {
    const path = join(folder, name);
    const info = await lstat(path);
    entries[name] =
      info.isFile() && info.size < 65_536 ? await readFile(path, "utf8") : `${info.mode} ${info.size} ${info.mtimeMs}`;
  }
  return entries;
}

/**
 * Calls every case of a family at once beside a command that has nothing to do
 * with them, and checks each answer, its time, and that the other was answered.
 */
async function refuseAll(cases, call) {
  const before = await snapshot(outside);
  const timed = async (c) => {
    const started = Date.now();
    const answer = await call(c.path);
    return { c, answer, ms: Date.now() - started };
  };
  const [other, ...answers] = await Promise.all([invoke("list_templates", {}), ...cases.map(timed)]);
  assert.ok(other.ok, `list_templates answered meanwhile: ${other.error}`);
  for (const { c, answer, ms } of answers) {
    assert.equal(answer.ok, false, `${c.name} was refused`);
    assert.equal(answer.error, c.sentence, c.name);
    assert.ok(ms < (c.engineReads ? ENGINE_READ_MS : AT_ONCE_MS), `${c.name} answered in ${ms} ms`);
  }
  assert.deepEqual(await snapshot(outside), before, "nothing outside changed");
}

/** The table of one family: the case names with the sentence each gets. */
function table(files, sentences) {
  return Object.entries(sentences).map(([name, sentence]) => ({
    name,
    path: files[name],
    sentence: Array.isArray(sentence) ? sentence[0] : sentence,
    engineReads: Array.isArray(sentence),
  }));
}

before(async () => {
  await mkdir(outside, { recursive: true });
  await writeFile(secret, "the password is swordfish\n");
  video = await makeVideo(folders.root);
  tone = join(folders.root, "tone.wav");
  run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", tone]);

  // A finished project whose clips name documents of every hostile kind, and one outside.
  documents = await hostileFiles(work, ".json", join(work, "own.json"));
  delete documents.nul; // a record naming it would not be read at all
  delete documents.empty; // a document of its own, which the engine finds damaged
  documents.outside = join(outside, "plan.json");
  await writeFile(documents.outside, '{"version":7}');
  const record = projectRecord(projectId, "Hostile");
  record.job.engine_job_id = engineJobId;
  record.job.working_directory = work;
  record.clips = Object.values(documents).map((spec, index) => ({
    rank: index + 1,
    start_ms: 0,
    end_ms: 1000,
    removed_ms: 0,
    score: 0.5,
    excerpt: "",
    layout: "active_speaker",
    path: join(work, `clip-${index + 1}.mp4`),
    explanation: null,
    spec_path: spec,
    verdict: null,
    verdict_at_ms: null,
  }));
  await writeJson(join(folders.library, projectId, "project.json"), record);

  running = await startProgram(folders);
  cookie = await sessionCookie(running);
});

after(async () => {
  if (running) await running.stop();
  for (const server of sockets) server.close();
  await folders.remove();
});

describe("every hostile path is refused with its sentence", () => {
  test("sources: inspecting and making a project", async () => {
    const files = await hostileFiles(join(outside, "sources"), ".mp4", video);
    const refusals = {
      pipe: NOT_A_FILE,
      device: NOT_A_FILE,
      socket: NOT_A_FILE,
      nul: NUL,
      gone: GONE,
      empty: NOT_A_VIDEO,
    };
    await refuseAll(table(files, refusals), (path) => invoke("inspect_source", { path }));
    // The engine's reading says why a run cannot use what the link and the sparse file hold.
    for (const path of [files.link, files.huge]) {
      const inspected = await invoke("inspect_source", { path });
      assert.ok(inspected.ok, inspected.error);
      assert.equal(inspected.value.refused, NOT_A_VIDEO);
    }
    // A project is made only from what the engine reads as media.
    const made = { ...refusals, gone: `There is no file at ${files.gone}.`, link: [NOT_A_VIDEO], huge: [NOT_A_VIDEO] };
    await refuseAll(table(files, made), (sourcePath) => invoke("create_project", { name: "", sourcePath }));
    const listed = await invoke("queued_projects", {});
    assert.deepEqual(listed.value, [], "no project was made");
  });

  test("library: importing a file where it lies", async () => {
    const files = await hostileFiles(join(outside, "library"), ".mp4", video);
    await refuseAll(table(files, AS_MEDIA), (path) => invoke("offline_import_library", { path }));
  });

  test("media: adding a file to a project, and what the page may then read", async () => {
    const files = await hostileFiles(join(outside, "media"), ".mp4", video);
    await refuseAll(table(files, AS_MEDIA), (path) => invoke("import_media_file", { id: projectId, path }));
    const listed = await invoke("list_project_media", { id: projectId });
    assert.deepEqual(listed.value, [], "no media item was kept");
    for (const path of [secret, files.link]) {
      const served = await send(running, { path: "/asset/" + encodeURIComponent(path), headers: { Cookie: cookie } });
      assert.equal(served.status, 403, `${path} is not served`);
    }
  });

  test("brand kit: the music bed", async () => {
    const files = await hostileFiles(join(outside, "brand"), ".wav", tone);
    const sentences = {
      pipe: NOT_MUSIC,
      device: NOT_MUSIC,
      socket: NOT_MUSIC,
      nul: NUL,
      link: [NOT_MUSIC],
      gone: GONE,
      empty: NOT_MUSIC,
      huge: TOO_LARGE,
    };
    await refuseAll(table(files, sentences), (music) => invoke("save_brand_kit", { fields: { name: "Hostile kit" }, music }));
    const kits = await invoke("list_brand_kits", {});
    assert.ok(kits.ok, kits.error);
    assert.equal(JSON.stringify(kits.value).includes("Hostile kit"), false, "no kit was saved");
  });

  test("clip work: documents a record names", async () => {
    const inWork = await snapshot(work);
    const cases = Object.keys(documents).map((name, index) => ({ name, path: index + 1, sentence: NOT_ITS_DOCUMENT }));
    await refuseAll(cases, (rank) => invoke("edit_clip", { id: projectId, rank, change: { title: "Mine now" } }));
    await refuseAll(cases, (rank) => invoke("clip_spec", { id: projectId, rank }));
    assert.deepEqual(await snapshot(work), inWork, "no lock or preview was written beside them");
  });
});

describe("a stop signal while probes wait", () => {
  test("ends the program within five seconds, and its probes with it", async () => {
    await running.stop();
    running = undefined;
    // A probe that never answers, as on a network share that stopped responding.
    const tools = join(folders.root, "stuck-tools");
    const started = join(folders.root, "started");
    await mkdir(tools, { recursive: true });
    await mkdir(started, { recursive: true });
    await writeFile(join(tools, "ffprobe"), `#!/bin/sh\necho $$ > "${started}/$$"\nexec sleep 600\n`, { mode: 0o755 });
    running = await startProgram(folders, { PATH: `${tools}:${process.env.PATH}` });
    cookie = await sessionCookie(running);
    const probes = Array.from({ length: 7 }, () => invoke("inspect_source", { path: video }).catch(() => undefined));
    const deadline = Date.now() + 60_000;
    while ((await readdir(started)).length < 7) {
      assert.ok(Date.now() < deadline, "seven probes started");
      await new Promise((wait) => setTimeout(wait, 100));
    }
    const signalled = Date.now();
    await running.stop();
    running = undefined;
    assert.ok(Date.now() - signalled < 5_000, `ended ${Date.now() - signalled} ms after the signal`);
    await Promise.all(probes);
    for (const pid of await readdir(started)) assert.equal(await alive(pid), false, `probe ${pid} ended too`);
  });
});
