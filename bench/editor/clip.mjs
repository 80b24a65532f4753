// A long clip written on disk as the engine leaves one: a ten-minute recording
// with its proxy, and a clip document of 2,000 words, 40 pieces, 60 overlays
// and 100 markers.
import { spawnSync } from "node:child_process";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { projectRecord, writeJson } from "../../tests/e2e/support/harness.js";

export const PROJECT_ID = "5b0c3f9e-2d7a-4c1e-8f6b-3a9d2e4c7b10";
const RECORDING_MS = 600_000;
const PIECES = 40;
const PIECE_MS = 12_000;
const PIECE_GAP_MS = 3_000;
const WORDS_PER_PIECE = 50;
const WORDS_PER_PHRASE = 5;
const OVERLAYS = 60;
const MARKERS = 100;
const WORDS = ["short", "videos", "keep", "it", "simple", "show", "your", "face", "and", "stop"];

function make(argv) {
  const run = spawnSync(argv[0], argv.slice(1), { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`${argv[0]} failed: ${run.stderr}`);
}

/** A moving test picture with a tone, `seconds` long, at `size`. */
function makeRecording(path, size, seconds) {
  make([
    "ffmpeg", "-v", "error", "-nostdin", "-y",
    "-f", "lavfi", "-i", `testsrc2=s=${size}:r=25`,
    "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000",
    "-t", String(seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "50",
    "-c:a", "aac", "-b:a", "64k", `file:${path}`,
  ]);
}

const span = (start, end) => ({ start, end });

/** The pieces: 12 s of every 15 s of the recording, one after another in the clip. */
function pieces() {
  return Array.from({ length: PIECES }, (_, i) => {
    const source = i * (PIECE_MS + PIECE_GAP_MS);
    return { source: span(source, source + PIECE_MS), output: span(i * PIECE_MS, (i + 1) * PIECE_MS) };
  });
}

/** Phrases of five words, fifty words to a piece, each word 200 ms with 40 ms between. */
function phrases() {
  const out = [];
  for (const [i, piece] of pieces().entries()) {
    for (let p = 0; p < WORDS_PER_PIECE / WORDS_PER_PHRASE; p++) {
      const words = Array.from({ length: WORDS_PER_PHRASE }, (_, w) => {
        const at = (p * WORDS_PER_PHRASE + w) * 240;
        return {
          range: span(piece.output.start + at, piece.output.start + at + 200),
          source: span(piece.source.start + at, piece.source.start + at + 200),
          text: WORDS[(i + p + w) % WORDS.length],
          color: null,
          hidden: false,
        };
      });
      out.push({ range: span(words[0].range.start, words.at(-1).range.end), words });
    }
  }
  return out;
}

function overlays(clipMs) {
  const step = clipMs / OVERLAYS;
  return Array.from({ length: OVERLAYS }, (_, i) => ({
    kind: { kind: "text", path: null, text: `Point ${i + 1}`, size: null, color: null, from_ms: 0, keep_audio: false, look: null },
    placement: { kind: "fill", rect: { x: 0.1, y: 0.1 + (i % 5) * 0.1, width: 0.8, height: 0.08 }, corner: null, scale: null },
    range: span(Math.round(i * step), Math.round(i * step + step * 0.8)),
    opacity: 1,
    motion: null,
    crop: null,
    framing: null,
  }));
}

function markers(clipMs) {
  return Array.from({ length: MARKERS }, (_, i) => ({
    at_ms: Math.round((i * clipMs) / MARKERS),
    duration_ms: 0,
    name: `Marker ${i + 1}`,
    description: "",
    category: "general",
    notes: [],
    resolved: false,
  }));
}

function specDocument(recording) {
  const clipMs = PIECES * PIECE_MS;
  const reframe = {
    keyframes: [{ time: 0, crop: { x: 0.341, y: 0, width: 0.316, height: 1 }, punch: 1 }],
    layout: "fill",
    panes: [],
    frame_strip: 0,
    fitted: false,
    aspect_ratio: { width: 9, height: 16 },
    safe_zones: { top: 0.08, bottom: 0.18, left: 0.05, right: 0.12 },
    subject_coverage: 1,
    fallback: null,
  };
  const channel = { gain_db: 0, muted: false };
  const source = span(0, PIECES * (PIECE_MS + PIECE_GAP_MS));
  return {
    version: 7,
    clip: { rank: 1, aspect_ratio: "9:16" },
    hook: null,
    revision: 0,
    edited_at_ms: Date.now(),
    metadata: { title: "A long talk", description: "", hashtags: [] },
    source: { span: source, recording, media: [], edit: { segments: pieces(), removals: [] } },
    frame: {
      width: 1080,
      height: 1920,
      reframe,
      shots: [{ source, asked: "fill", boxes: [], reframe }],
      manual: null,
      marker: { paths: [] },
      filler: null,
    },
    overlays: overlays(clipMs),
    audio: {
      speech_gain_db: 0,
      music: null,
      layers: [],
      mix: { speech: channel, voiceover: channel, music: channel, effects: channel },
      cleanup: { denoise: false, enhance: false, compress: false, normalize: false },
    },
    captions: {
      enabled: true,
      track: { phrases: phrases(), style: { name: "spotlight", placement: null } },
      word_edits: [],
      boundaries: [],
      highlights: [],
      look: {},
    },
    follow: null,
    cover: { at_ms: 0 },
    markers: markers(clipMs),
    broll_slots: [],
  };
}

/** Writes the project into `folders`' library, as the program keeps it, and answers its name. */
export async function writeLongClip(folders) {
  const project = projectRecord(PROJECT_ID, "A long talk");
  const media = join(folders.root, "media");
  // The program opens only a clip document inside the job's own work folder.
  const job = join(folders.appData, "jobs", project.job.engine_job_id);
  await mkdir(media, { recursive: true });
  await mkdir(join(job, "clips"), { recursive: true });
  const recording = join(media, "long talk.mp4");
  makeRecording(recording, "1280x720", RECORDING_MS / 1000);
  makeRecording(join(job, "proxy.mp4"), "640x360", RECORDING_MS / 1000);

  // The recording's picture size and frame rate, as the engine's analysis leaves them.
  const rate = { numerator: 25, denominator: 1 };
  await writeJson(join(job, "media.json"), {
    video: { coded_width: 1280, coded_height: 720, nominal_frame_rate: rate, average_frame_rate: rate },
  });
  const spec = join(job, "clips", "clip-1.spec.json");
  await writeJson(spec, specDocument(recording));
  project.source_path = recording;
  project.source_filename = "long talk.mp4";
  project.job.working_directory = job;
  project.job.source_duration_ms = RECORDING_MS;
  project.clips = [
    {
      rank: 1,
      start_ms: 0,
      end_ms: RECORDING_MS,
      removed_ms: PIECES * PIECE_GAP_MS,
      score: 80,
      excerpt: "short videos keep it simple",
      layout: "fill",
      aspect_ratio: "9:16",
      path: "",
      explanation: null,
      spec_path: spec,
      title: "A long talk",
      verdict: null,
      verdict_at_ms: null,
    },
  ];
  await writeJson(join(folders.library, PROJECT_ID, "project.json"), project);
  return project.name;
}
