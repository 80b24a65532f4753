// Native records with every required member at the native default, so that a
// test names only the members it is about.
import type { Clip, JobOptions, JobSummary, Project, ProjectRow, ReadinessReport } from "@/lib/bridge/types";

const NIL_ID = "00000000-0000-0000-0000-000000000000";

export const jobSummary = (more: Partial<JobSummary> = {}): JobSummary => ({
  engine_job_id: NIL_ID,
  state: "queued",
  working_directory: "",
  processing_ms: 0,
  source_duration_ms: 0,
  model_fallbacks: [],
  ...more,
});

export const jobOptions = (more: Partial<JobOptions> = {}): JobOptions => ({
  preset: "",
  caption_style: "",
  pace: "",
  model: "large-v3",
  translate: [],
  aspect_ratios: ["9:16"],
  clip_length: "auto",
  subject_tracking: true,
  captions: true,
  transcribe: true,
  clip_count: 0,
  clip_ranges: [],
  combine_clip_ranges: false,
  pin_first_speaker: false,
  describe_clips: true,
  preview: false,
  ...more,
});

export const clip = (more: Partial<Clip> = {}): Clip => ({
  rank: 0,
  start_ms: 0,
  end_ms: 0,
  removed_ms: 0,
  score: 0,
  excerpt: "",
  layout: "",
  aspect_ratio: "9:16",
  path: "",
  hashtags: [],
  ...more,
});

export const project = (more: Partial<Project> = {}): Project => ({
  id: NIL_ID,
  name: "",
  source_path: "",
  source_filename: "",
  source_chapters: [],
  options: jobOptions(),
  created_at_ms: 0,
  job: jobSummary(),
  clips: [],
  media: [],
  uploads_clips: false,
  sync: { state: "local" },
  ...more,
});

export const projectRow = (more: Partial<ProjectRow> = {}): ProjectRow => ({
  id: NIL_ID,
  name: "",
  created_at_ms: 0,
  preset: "",
  clips_count: 0,
  job: jobSummary(),
  ...more,
});

/** The models the offline set-up installs, in the order it reports them. */
export const SETUP_MODELS = ["ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx", "word-aligner.onnx"];

export const readinessReport = (ready: boolean, more: Partial<ReadinessReport> = {}): ReadinessReport => ({
  ready,
  models: SETUP_MODELS,
  model_use: [],
  logical_cpus: 8,
  cpu: "CPU",
  free_disk_bytes: null,
  encoders: [],
  acceleration: [],
  graphics: [],
  memory_bytes: 0,
  platform: "linux",
  architecture: "x86_64",
  ...more,
});
