// The native records as far as the front end reads them.

export const JOB_STATES = [
  "queued",
  "validating",
  "normalizing",
  "analyzing_audio",
  "analyzing_video",
  "transcribing",
  "tracking_faces",
  "selecting_clips",
  "rendering",
  "completed",
  "failed",
  "cancelled",
] as const;
export type JobState = (typeof JOB_STATES)[number];

export interface JobSummary {
  state: JobState;
  failure_reason: string | null;
  started_at_ms: number | null;
  finished_at_ms: number | null;
  progress?: number | null;
  source_duration_ms?: number;
  fetch_started_at_ms?: number | null;
  fetch_ms?: number | null;
  expected_run_ms?: number | null;
  nothing_found?: EmptyResultReason | null;
}

export type EmptyResultReason = "no_speech" | "nothing_on_screen" | "nothing_scored" | "untranscribed";

export interface ClipRange {
  start_ms: number;
  end_ms: number;
}

/** The run options a project was made with, as far as its screens read them. */
export interface JobOptions {
  preset: string;
  caption_style: string;
  captions: boolean;
  transcribe: boolean;
  aspect_ratios: string[];
  clip_length: string;
  clip_count: number;
  clip_ranges: ClipRange[];
  combine_clip_ranges: boolean;
}

export type ClipVerdict = "approved" | "rejected";

export interface ClipContribution {
  signal: string;
  score: number;
}

export interface Clip {
  rank: number;
  title: string | null;
  path?: string;
  cover_path?: string | null;
  start_ms?: number;
  end_ms?: number;
  excerpt?: string;
  aspect_ratio?: string;
  /** Free-form; the page reads `contributions` ({signal, score}) and `warnings` (texts). */
  explanation?: unknown;
  edited_at_ms?: number | null;
  rendered_at_ms?: number | null;
  verdict?: ClipVerdict | null;
}

export interface Project {
  id: string;
  name: string;
  created_at_ms: number;
  source_path?: string;
  source_filename?: string;
  source_url?: string | null;
  source_site?: string | null;
  source_removed_at_ms?: number | null;
  poster_path?: string | null;
  options?: JobOptions;
  job: JobSummary;
  clips: Clip[];
}

export interface ProjectRow {
  id: string;
  name: string;
  created_at_ms: number;
  preset: string;
  source_site: string | null;
  source_url: string | null;
  clips_count: number;
  cover_path: string | null;
  job: JobSummary;
}

/** The status groups the projects list shows as tabs. */
export type ProjectTab = "all" | "processing" | "completed" | "failed";

export interface ProjectsPage {
  projects: ProjectRow[];
  total: number;
  counts: Record<ProjectTab, number>;
}

export interface QueueStatus {
  running: string | null;
  waiting: string[];
}

export interface LibraryDigest {
  recent: ProjectRow[];
  notices: ProjectRow[];
  total: number;
  clips_made: number;
}

export interface ClipHit {
  project_id: string;
  project_name: string;
  rank: number;
  title: string | null;
}

export interface LibrarySearch {
  projects: ProjectRow[];
  clips: ClipHit[];
}

export interface Capabilities {
  edition: string;
  local_processing: boolean;
  max_clips_per_project: number | null;
  cloud_ai: boolean;
  account_sync: boolean;
  media_uploads: boolean;
  credits: boolean;
  browse_projects: boolean;
}

export interface JobProgress {
  project_id: string;
  state: JobState;
  progress: number | null;
  provisional: boolean;
}

export interface JobPreview {
  project_id: string;
  rank: number;
  path: string;
}

export interface JobDownload {
  project_id: string;
  downloaded: number;
  total: number | null;
  fraction: number | null;
}

export interface UpdateStatus {
  available: boolean;
  version: string | null;
  notes: string | null;
  installed: boolean;
}

export const PROFILES = ["eco", "balanced", "performance", "custom"] as const;

export interface Settings {
  previous_projects: string | null;
  workspace: string;
  projects: string;
  cache: string;
  temp: string;
  exports: string;
  profile: string;
  custom_threads: number;
}

export interface DownloadSettings {
  cookies_from_browser: string | null;
  cookies_file: string | null;
}

export interface SetupStatus {
  ready: boolean;
  cpu: string;
  logical_cpus: number;
  memory_bytes: number;
  platform: string;
  architecture: string;
  graphics: string[];
  free_disk_bytes: number | null;
  encoders: string[];
  acceleration: string[];
}

export interface RecoveryPoint {
  kind: "current" | "backup" | "checkpoint";
  at_ms: number;
  name: string;
  clips: number;
  job: JobState;
}

export interface TemplatePage {
  assets: { id: string; name: string; description?: string | null }[];
}

/** A JSON object whose members the front end passes on without reading them all. */
export type JsonObject = Record<string, unknown>;
