// Written by quesk-contract from the program's own declarations; the build keeps it current.
import { invokeCommand } from "./ipc";

export interface Account {
  name: string;
  email: string;
}
export interface AccountStatus {
  host: string;
  account?: Account | null;
  entitlement?: Entitlement | null;
  signed_in: boolean;
}
export interface AskedAnchor {
  source_ms: number;
  x: number;
  y: number;
  width: number;
  height: number;
  corrected: boolean;
}
export interface AskedRange {
  start_ms: number;
  end_ms: number;
}
export interface AskedTarget {
  kind: string;
  anchors: AskedAnchor[];
}
export interface BrandFile {
  collection: string;
  uuid: string;
  name: string;
}
export interface Capabilities {
  edition: string;
  local_processing: boolean;
  max_clips_per_project?: number | null;
  cloud_ai: boolean;
  account_sync: boolean;
  media_uploads: boolean;
  credits: boolean;
  browse_projects: boolean;
}
export interface Chapter {
  title: string;
  start_ms: number;
  end_ms: number;
}
export interface Clip {
  rank: number;
  start_ms: number;
  end_ms: number;
  removed_ms: number;
  score: number;
  excerpt: string;
  layout: string;
  layout_fallback?: unknown | null;
  aspect_ratio: string;
  path: string;
  subtitle_path?: string | null;
  cover_path?: string | null;
  explanation?: unknown | null;
  spec_path?: string | null;
  title?: string | null;
  description?: string | null;
  hashtags: string[];
  prompt_match?: string | null;
  edited_at_ms?: number | null;
  rendered_at_ms?: number | null;
  verdict?: ClipVerdict | null;
  verdict_at_ms?: number | null;
  played_ms?: number | null;
}
export interface ClipHit {
  project_id: string;
  project_name: string;
  rank: number;
  title?: string | null;
}
export interface ClipRange {
  start_ms: number;
  end_ms: number;
}
export const ClipVerdictNames = ["approved", "rejected"] as const;
export type ClipVerdict = (typeof ClipVerdictNames)[number];
export interface CreditHold {
  credits: number;
  taken_at_ms: number;
}
export interface DiskSpace {
  free_bytes?: number | null;
  total_bytes?: number | null;
}
export interface DoctorReport {
  ffmpeg_path: string;
  ffprobe_path: string;
  ffmpeg_version: string;
  ffprobe_version: string;
}
export interface DownloadProgress {
  bytes: number;
  model: string;
  total?: number | null;
}
export interface DownloadSettings {
  cookies_from_browser?: string | null;
  cookies_file?: string | null;
}
export interface Edited {
  spec_path: string;
  duration_ms: number;
  removed_ms: number;
  caption_phrases: number;
  needs_render: boolean;
  path?: string | null;
  cover_path?: string | null;
}
export const EmptyResultReasonNames = ["no_speech", "nothing_on_screen", "nothing_scored", "untranscribed"] as const;
export type EmptyResultReason = (typeof EmptyResultReasonNames)[number];
export interface Entitlement {
  status: string;
  plan?: string | null;
  active: boolean;
  balance: number;
  reserved: number;
  available: number;
  used_this_cycle: number;
  allocation: number;
  checked_at_ms: number;
}
export interface Entry {
  id: string;
  heard: string;
  meant: string;
}
export interface ExportProgress {
  fraction: number;
  project: string;
}
export interface ExportSettings {
  container?: string | null;
  video_codec?: string | null;
  quality?: number | null;
  video_bitrate?: number | null;
  height?: number | null;
  frame_rate?: number | null;
  copy_audio?: boolean | null;
  audio_bitrate?: string | null;
  captions?: boolean | null;
  watermark?: boolean | null;
  range_start_ms?: number | null;
  range_end_ms?: number | null;
}
export interface Exported {
  directory: string;
  clips: ExportedClip[];
  bytes: number;
}
export interface ExportedClip {
  rank: number;
  path: string;
  bytes: number;
  encoded: boolean;
}
export interface FewerClips {
  asked: number;
  reason: string;
}
export interface FollowProgress {
  fraction: number;
  project: string;
  rank: number;
}
export interface Footage {
  id: string;
  preview: string;
  download: string;
  width: number;
  height: number;
  duration_ms: number;
  credit: string;
}
export interface JobDownload {
  project_id: string;
  downloaded: number;
  total?: number | null;
  fraction?: number | null;
}
export interface JobOptions {
  preset: string;
  layout?: string | null;
  caption_style: string;
  pace: string;
  brand_highlight?: string | null;
  brand_text?: string | null;
  brand_outline?: string | null;
  brand_uppercase?: boolean | null;
  brand_scale?: number | null;
  brand_kit_id?: number | null;
  brand_logo_path?: string | null;
  brand_logo_corner?: string | null;
  brand_logo_scale?: number | null;
  brand_logo_opacity?: number | null;
  brand_music_path?: string | null;
  brand_music_gain?: number | null;
  brand_ducking?: boolean | null;
  brand_hook_card?: boolean | null;
  brand_hook_seconds?: number | null;
  model: string;
  language?: string | null;
  translate: string[];
  aspect_ratios: string[];
  prompt?: string | null;
  clip_length: string;
  subject_tracking: boolean;
  captions: boolean;
  transcribe: boolean;
  clip_count: number;
  clip_ranges: ClipRange[];
  combine_clip_ranges: boolean;
  pin_first_speaker: boolean;
  allowed_layouts?: string[] | null;
  describe_clips: boolean;
  preview: boolean;
}
export interface JobPreview {
  project_id: string;
  rank: number;
  path: string;
}
export interface JobProgress {
  project_id: string;
  state: JobState;
  progress: number;
  provisional: boolean;
}
export interface JobSilent {
  project_id: string;
  silent_ms: number;
}
export const JobStateNames = ["queued", "validating", "normalizing", "analyzing_audio", "analyzing_video", "transcribing", "tracking_faces", "selecting_clips", "rendering", "completed", "failed", "cancelled"] as const;
export type JobState = (typeof JobStateNames)[number];
export interface JobSummary {
  engine_job_id: string;
  state: JobState;
  working_directory: string;
  failure_reason?: string | null;
  nothing_found?: EmptyResultReason | null;
  started_at_ms?: number | null;
  finished_at_ms?: number | null;
  processing_ms: number;
  source_duration_ms: number;
  source_frame_rate?: number | null;
  credit_hold?: CreditHold | null;
  progress?: number | null;
  fetch_started_at_ms?: number | null;
  fetch_ms?: number | null;
  expected_run_ms?: number | null;
  model_fallbacks: ModelFallback[];
  fewer_clips?: FewerClips | null;
}
export interface LibraryDigest {
  recent: ProjectRow[];
  notices: ProjectRow[];
  total: number;
  clips_made: number;
}
export interface LibrarySearch {
  projects: ProjectRow[];
  clips: ClipHit[];
}
export interface LinkInfo {
  title: string;
  duration_ms: number;
  source: string;
  url: string;
  categories: string[];
  tags: string[];
  filesize_approx?: number | null;
  frame_rate?: number | null;
  chapters: Chapter[];
}
export interface ModelFallback {
  role: string;
  stand_in: string;
  reason: string;
}
export interface ModelStatus {
  name: string;
  present: boolean;
  english_only: boolean;
  approximate_size: string;
  path: string;
}
export interface ModelUse {
  name: string;
  role: string;
  present: boolean;
  in_use: boolean;
  loads: boolean;
  fault: string;
}
export interface OutputRun {
  id: number;
  kind: string;
  project: string;
  rank?: number | null;
  preview: boolean;
  fraction?: number | null;
  started_at_ms: number;
  ended_at_ms: number;
  failure?: string | null;
  exported?: Exported | null;
  path?: string | null;
}
export interface Probed {
  duration_ms: number;
  frame_rate?: number | null;
  refused?: string | null;
}
export interface Project {
  id: string;
  name: string;
  source_path: string;
  source_filename: string;
  source_url?: string | null;
  source_site?: string | null;
  source_chapters: Chapter[];
  source_size_approx?: number | null;
  source_removed_at_ms?: number | null;
  poster_path?: string | null;
  options: JobOptions;
  created_at_ms: number;
  job: JobSummary;
  clips: Clip[];
  media: ProjectMedia[];
  uploads_clips: boolean;
  sync: SyncStatus;
}
export interface ProjectCounts {
  all: number;
  processing: number;
  completed: number;
  failed: number;
}
export interface ProjectMedia {
  id: string;
  kind: string;
  name: string;
  path: string;
  source_url?: string | null;
  proxy_path?: string | null;
  thumbnails_path?: string | null;
  thumbnail_columns?: number | null;
  thumbnail_rows?: number | null;
  duration_ms?: number | null;
  width?: number | null;
  height?: number | null;
  frame_rate?: number | null;
  video_codec?: string | null;
  audio_codec?: string | null;
  audio_channels?: number | null;
  audio_sample_rate?: number | null;
  size_bytes?: number | null;
  peaks: number[];
  beats_ms: number[];
}
export interface ProjectPage {
  projects: ProjectRow[];
  total: number;
  counts: ProjectCounts;
}
export interface ProjectQuery {
  tab: ProjectTab;
  query: string;
  sort: ProjectSort;
  page: number;
  per_page: number;
  with_clips: boolean;
}
export interface ProjectRow {
  id: string;
  name: string;
  created_at_ms: number;
  preset: string;
  source_site?: string | null;
  source_url?: string | null;
  clips_count: number;
  cover_path?: string | null;
  job: JobSummary;
}
export const ProjectSortNames = ["latest", "oldest", "name", "clips"] as const;
export type ProjectSort = (typeof ProjectSortNames)[number];
export interface ProjectSource {
  path: string;
  on_disk: boolean;
  proxy?: string | null;
  speech_off_first_track: boolean;
}
export const ProjectTabNames = ["all", "processing", "completed", "failed"] as const;
export type ProjectTab = (typeof ProjectTabNames)[number];
export interface QueueStatus {
  running?: string | null;
  waiting: string[];
}
export interface ReadinessReport {
  ready: boolean;
  models: string[];
  model_use: ModelUse[];
  doctor_failure?: string | null;
  logical_cpus: number;
  cpu: string;
  free_disk_bytes?: number | null;
  encoders: string[];
  acceleration: string[];
  graphics: string[];
  memory_bytes: number;
  platform: string;
  architecture: string;
}
export const RecoveryKindNames = ["current", "backup", "checkpoint"] as const;
export type RecoveryKind = (typeof RecoveryKindNames)[number];
export interface RecoveryPoint {
  kind: RecoveryKind;
  at_ms: number;
  name: string;
  clips: number;
  job: JobState;
}
export interface RenderProgress {
  fraction?: number | null;
  project: string;
  rank: number;
}
export interface Settings {
  previous_projects?: string | null;
  workspace: string;
  projects: string;
  cache: string;
  temp: string;
  exports: string;
  profile: string;
  custom_threads: number;
}
export interface SignInPrompt {
  code: string;
  approval_url: string;
  interval_seconds: number;
  expires_at_ms: number;
}
export interface Sound {
  id: string;
  title: string;
  preview: string;
  download: string;
  duration_ms: number;
  credit: string;
}
export interface SpokenSegment {
  start_ms: number;
  end_ms: number;
  text: string;
}
export interface StoppedExport {
  project: string;
  project_name: string;
  folder?: string | null;
  started_at_ms: number;
  found_at_ms: number;
}
export interface SubjectBox {
  x: number;
  y: number;
  width: number;
  height: number;
  confidence: number;
}
export interface SyncReport {
  pushed: number;
  verdicts_applied: number;
  detached: number;
  failure?: string | null;
}
export interface SyncSettings {
  host: string;
  paired: boolean;
  last_synced_at_ms?: number | null;
  last_error?: string | null;
}
export const SyncStateNames = ["local", "pending", "synced", "failed"] as const;
export type SyncState = (typeof SyncStateNames)[number];
export interface SyncStatus {
  state: SyncState;
  last_pushed_at_ms?: number | null;
  last_error?: string | null;
}
export interface TrackingAsk {
  range: AskedRange;
  targets: AskedTarget[];
}
export interface Tracks {
  tracks: string[];
}

// Every command the program answers, in its order.
export const COMMAND_NAMES = [
  "session",
  "refresh_session",
  "start_browser_sign_in",
  "poll_browser_sign_in",
  "cancel_browser_sign_in",
  "sign_out",
  "sync_now",
  "job_queue",
  "cancel_job",
  "get_project",
  "remove_downloaded_source",
  "set_safe_mode",
  "safe_mode",
  "queued_projects",
  "create_project",
  "retry_project",
  "delete_project",
  "reorder_queue",
  "project_source",
  "set_clip_verdict",
  "set_uploads_clips",
  "sources_usage",
  "disk_space",
  "transcript_words",
  "remove_project_media",
  "inspect_source",
  "engine_doctor",
  "list_models",
  "pull_model",
  "opening_project",
  "project_opened",
  "trouble_opening",
  "desktop_capabilities",
  "window_playback_problem",
  "restart_after_update",
  "diagnostic_bundle",
  "list_projects_page",
  "library_digest",
  "search_library",
  "recovery_points",
  "restore_recovery_point",
  "save_recovery_copy",
  "list_vocabulary",
  "remember_correction",
  "forget_correction",
  "offline_settings",
  "offline_save_settings",
  "download_settings",
  "set_cookie_browser",
  "set_cookies_file",
  "sync_settings",
  "create_project_from_url",
  "inspect_link",
  "import_media_file",
  "import_media_url",
  "list_project_media",
  "offline_import_library",
  "fetch_account_media",
  "preview_account_media",
  "library_media_proxy",
  "import_account_media",
  "reveal_path",
  "clip_spec",
  "edit_clip",
  "apply_to_project_clips",
  "render_clip",
  "export_clips",
  "output_runs",
  "stopped_exports",
  "save_subtitles",
  "translate_lines",
  "track_subject",
  "cancel_tracking",
  "subjects_at",
  "subject_track",
  "list_account_media",
  "list_media_folders",
  "save_media_folder",
  "delete_media_folder",
  "move_library_media",
  "favorite_library_media",
  "offline_remove_library_media",
  "library_media_thumbnail",
  "find_footage",
  "fetch_footage",
  "find_sounds",
  "fetch_sound",
  "list_templates",
  "show_template",
  "save_template",
  "delete_template",
  "list_brand_kits",
  "list_brand_kit_choices",
  "show_brand_kit",
  "save_brand_kit",
  "delete_brand_kit",
  "prepare_brand_kit",
  "suggest_prompt",
  "clip_suggestions",
  "clip_key_words",
  "account_preferences",
  "save_account_preferences",
  "account_analytics",
  "quote_run",
  "clip_sharing",
  "share_clip",
  "offline_setup_status",
  "offline_models_ready",
  "offline_install_models",
  "offline_install_model_again",
  "offline_update",
] as const;
export type CommandName = (typeof COMMAND_NAMES)[number];

// The members of JobOptions in the order the program declares them.
export const JobOptionsMembers = ["preset", "layout", "caption_style", "pace", "brand_highlight", "brand_text", "brand_outline", "brand_uppercase", "brand_scale", "brand_kit_id", "brand_logo_path", "brand_logo_corner", "brand_logo_scale", "brand_logo_opacity", "brand_music_path", "brand_music_gain", "brand_ducking", "brand_hook_card", "brand_hook_seconds", "model", "language", "translate", "aspect_ratios", "prompt", "clip_length", "subject_tracking", "captions", "transcribe", "clip_count", "clip_ranges", "combine_clip_ranges", "pin_first_speaker", "allowed_layouts", "describe_clips", "preview"] as const;

// What each event the program sends carries.
export interface PageEvents {
  "queue:changed": QueueStatus;
  "job:finished": Project;
  "job:progress": JobProgress;
  "job:preview": JobPreview;
  "job:silent": JobSilent;
  "job:download": JobDownload;
  "safe-mode:changed": boolean;
  "project:changed": Project;
  "render:progress": RenderProgress;
  "export:progress": ExportProgress;
  "follow:progress": FollowProgress;
  "offline:download": DownloadProgress;
  "sync:finished": SyncReport;
}

export const session = () => invokeCommand<AccountStatus>("session");
export const refreshSession = () => invokeCommand<AccountStatus>("refresh_session");
export const startBrowserSignIn = () => invokeCommand<SignInPrompt>("start_browser_sign_in");
export const pollBrowserSignIn = () => invokeCommand<{ status: "pending" } | { status: "signed-in"; session: AccountStatus }>("poll_browser_sign_in");
export const cancelBrowserSignIn = () => invokeCommand<null>("cancel_browser_sign_in");
export const signOut = () => invokeCommand<AccountStatus>("sign_out");
export const syncNow = () => invokeCommand<SyncReport>("sync_now");
export const jobQueue = () => invokeCommand<QueueStatus>("job_queue");
export const cancelJob = (id: string) => invokeCommand<null>("cancel_job", { id });
export const getProject = (id: string) => invokeCommand<Project>("get_project", { id });
export const removeDownloadedSource = (id: string) => invokeCommand<Project>("remove_downloaded_source", { id });
export const setSafeMode = (on: boolean) => invokeCommand<boolean>("set_safe_mode", { on });
export const safeMode = () => invokeCommand<boolean>("safe_mode");
export const queuedProjects = () => invokeCommand<ProjectRow[]>("queued_projects");
export const createProject = (name: string, sourcePath: string, options?: JobOptions | null) => invokeCommand<Project>("create_project", { name, sourcePath, options });
export const retryProject = (id: string) => invokeCommand<null>("retry_project", { id });
export const deleteProject = (id: string) => invokeCommand<null>("delete_project", { id });
export const reorderQueue = (ids: string[]) => invokeCommand<QueueStatus>("reorder_queue", { ids });
export const projectSource = (id: string) => invokeCommand<ProjectSource>("project_source", { id });
export const setClipVerdict = (id: string, rank: number, verdict?: ClipVerdict | null) => invokeCommand<Project>("set_clip_verdict", { id, rank, verdict });
export const setUploadsClips = (id: string, uploads: boolean) => invokeCommand<Project>("set_uploads_clips", { id, uploads });
export const sourcesUsage = () => invokeCommand<number>("sources_usage");
export const diskSpace = () => invokeCommand<DiskSpace>("disk_space");
export const transcriptWords = (id: string) => invokeCommand<SpokenSegment[]>("transcript_words", { id });
export const removeProjectMedia = (id: string, media: string) => invokeCommand<ProjectMedia[]>("remove_project_media", { id, media });
export const inspectSource = (path: string) => invokeCommand<Probed>("inspect_source", { path });
export const engineDoctor = () => invokeCommand<DoctorReport>("engine_doctor");
export const listModels = () => invokeCommand<ModelStatus[]>("list_models");
export const pullModel = (name: string) => invokeCommand<null>("pull_model", { name });
export const openingProject = (id: string) => invokeCommand<null>("opening_project", { id });
export const projectOpened = () => invokeCommand<null>("project_opened");
export const troubleOpening = () => invokeCommand<string | null>("trouble_opening");
export const desktopCapabilities = () => invokeCommand<Capabilities>("desktop_capabilities");
export const windowPlaybackProblem = () => invokeCommand<string | null>("window_playback_problem");
export const restartAfterUpdate = () => invokeCommand<null>("restart_after_update");
export const diagnosticBundle = () => invokeCommand<string>("diagnostic_bundle");
export const listProjectsPage = (asked: ProjectQuery) => invokeCommand<ProjectPage>("list_projects_page", { asked });
export const libraryDigest = (recent: number) => invokeCommand<LibraryDigest>("library_digest", { recent });
export const searchLibrary = (query: string) => invokeCommand<LibrarySearch>("search_library", { query });
export const recoveryPoints = (id: string) => invokeCommand<RecoveryPoint[]>("recovery_points", { id });
export const restoreRecoveryPoint = (id: string, atMs: number) => invokeCommand<Project>("restore_recovery_point", { id, atMs });
export const saveRecoveryCopy = (id: string) => invokeCommand<string>("save_recovery_copy", { id });
export const listVocabulary = () => invokeCommand<Entry[]>("list_vocabulary");
export const rememberCorrection = (heard: string, meant: string) => invokeCommand<Entry>("remember_correction", { heard, meant });
export const forgetCorrection = (id: string) => invokeCommand<null>("forget_correction", { id });
export const offlineSettings = () => invokeCommand<Settings>("offline_settings");
export const offlineSaveSettings = (settings: Settings) => invokeCommand<null>("offline_save_settings", { settings });
export const downloadSettings = () => invokeCommand<DownloadSettings>("download_settings");
export const setCookieBrowser = (browser?: string | null) => invokeCommand<DownloadSettings>("set_cookie_browser", { browser });
export const setCookiesFile = (path: string) => invokeCommand<DownloadSettings>("set_cookies_file", { path });
export const syncSettings = () => invokeCommand<SyncSettings>("sync_settings");
export const createProjectFromUrl = (url: string, name: string, options?: JobOptions | null) => invokeCommand<Project>("create_project_from_url", { url, name, options });
export const inspectLink = (url: string) => invokeCommand<LinkInfo>("inspect_link", { url });
export const importMediaFile = (id: string, path: string) => invokeCommand<ProjectMedia>("import_media_file", { id, path });
export const importMediaUrl = (id: string, url: string) => invokeCommand<ProjectMedia>("import_media_url", { id, url });
export const listProjectMedia = (id: string) => invokeCommand<ProjectMedia[]>("list_project_media", { id });
export const offlineImportLibrary = <T = unknown>(path: string) => invokeCommand<T>("offline_import_library", { path });
export const fetchAccountMedia = (asset: string, name: string) => invokeCommand<string>("fetch_account_media", { asset, name });
export const previewAccountMedia = (asset: string, name: string) => invokeCommand<string>("preview_account_media", { asset, name });
export const libraryMediaProxy = (asset: string) => invokeCommand<string>("library_media_proxy", { asset });
export const importAccountMedia = <T = unknown>(project: string, asset: string, name: string) => invokeCommand<T>("import_account_media", { project, asset, name });
export const revealPath = (path: string) => invokeCommand<null>("reveal_path", { path });
export const clipSpec = <T = unknown>(id: string, rank: number) => invokeCommand<T>("clip_spec", { id, rank });
export const editClip = (id: string, rank: number, change: unknown) => invokeCommand<Edited>("edit_clip", { id, rank, change });
export const applyToProjectClips = (id: string, exceptRank: number, change: unknown, dryRun?: boolean | null) => invokeCommand<number>("apply_to_project_clips", { id, exceptRank, change, dryRun });
export const renderClip = (id: string, rank: number, preview: boolean) => invokeCommand<string>("render_clip", { id, rank, preview });
export const exportClips = (id: string, settings?: ExportSettings | null, rank?: number | null) => invokeCommand<Exported>("export_clips", { id, settings, rank });
export const outputRuns = () => invokeCommand<OutputRun[]>("output_runs");
export const stoppedExports = () => invokeCommand<StoppedExport[]>("stopped_exports");
export const saveSubtitles = (suggestedName: string, contents: string) => invokeCommand<boolean>("save_subtitles", { suggestedName, contents });
export const translateLines = (lines: string[], into: string) => invokeCommand<unknown>("translate_lines", { lines, into });
export const trackSubject = (id: string, rank: number, ask: TrackingAsk) => invokeCommand<Tracks>("track_subject", { id, rank, ask });
export const cancelTracking = (id: string, rank: number) => invokeCommand<null>("cancel_tracking", { id, rank });
export const subjectsAt = (id: string, sourceMs: number) => invokeCommand<SubjectBox[]>("subjects_at", { id, sourceMs });
export const subjectTrack = <T = unknown>(id: string, key: string) => invokeCommand<T>("subject_track", { id, key });
export const listAccountMedia = <T = unknown>(purpose?: string | null, cursor?: string | null, query?: string | null, filter?: string | null, folder?: string | null, sort?: string | null) => invokeCommand<T>("list_account_media", { purpose, cursor, query, filter, folder, sort });
export const listMediaFolders = <T = unknown>() => invokeCommand<T>("list_media_folders");
export const saveMediaFolder = <T = unknown>(name: string, id?: string | null) => invokeCommand<T>("save_media_folder", { name, id });
export const deleteMediaFolder = <T = unknown>(id: string) => invokeCommand<T>("delete_media_folder", { id });
export const moveLibraryMedia = <T = unknown>(id: string, folder?: string | null) => invokeCommand<T>("move_library_media", { id, folder });
export const favoriteLibraryMedia = <T = unknown>(id: string, favorited: boolean) => invokeCommand<T>("favorite_library_media", { id, favorited });
export const offlineRemoveLibraryMedia = <T = unknown>(id: string) => invokeCommand<T>("offline_remove_library_media", { id });
export const libraryMediaThumbnail = (id: string) => invokeCommand<string | null>("library_media_thumbnail", { id });
export const findFootage = (keywords: string[], wantedMs?: number | null) => invokeCommand<Footage[]>("find_footage", { keywords, wantedMs });
export const fetchFootage = (id: string, footage: Footage) => invokeCommand<string>("fetch_footage", { id, footage });
export const findSounds = (query: string, kind: string) => invokeCommand<Sound[]>("find_sounds", { query, kind });
export const fetchSound = (id: string, sound: Sound) => invokeCommand<ProjectMedia>("fetch_sound", { id, sound });
export const listTemplates = <T = unknown>(cursor?: string | null, query?: string | null, category?: string | null) => invokeCommand<T>("list_templates", { cursor, query, category });
export const showTemplate = <T = unknown>(template: string) => invokeCommand<T>("show_template", { template });
export const saveTemplate = <T = unknown>(template: string | null, fields: unknown) => invokeCommand<T>("save_template", { template, fields });
export const deleteTemplate = <T = unknown>(template: string) => invokeCommand<T>("delete_template", { template });
export const listBrandKits = <T = unknown>(cursor?: string | null, query?: string | null) => invokeCommand<T>("list_brand_kits", { cursor, query });
export const listBrandKitChoices = <T = unknown>() => invokeCommand<T>("list_brand_kit_choices");
export const showBrandKit = <T = unknown>(kit: number) => invokeCommand<T>("show_brand_kit", { kit });
export const saveBrandKit = <T = unknown>(kit: number | null, fields: unknown, logo?: string | null, music?: string | null) => invokeCommand<T>("save_brand_kit", { kit, fields, logo, music });
export const deleteBrandKit = <T = unknown>(kit: number) => invokeCommand<T>("delete_brand_kit", { kit });
export const prepareBrandKit = <T = unknown>(kit: number, files: BrandFile[]) => invokeCommand<T>("prepare_brand_kit", { kit, files });
export const suggestPrompt = <T = unknown>(title: string, category: string | null, tags: string[], preset: string, durationMs?: number | null) => invokeCommand<T>("suggest_prompt", { title, category, tags, preset, durationMs });
export const clipSuggestions = <T = unknown>(transcript: unknown[], durationMs: number, taken: unknown[]) => invokeCommand<T>("clip_suggestions", { transcript, durationMs, taken });
export const clipKeyWords = <T = unknown>(lines: string[][]) => invokeCommand<T>("clip_key_words", { lines });
export const accountPreferences = <T = unknown>() => invokeCommand<T>("account_preferences");
export const saveAccountPreferences = <T = unknown>(changes: unknown) => invokeCommand<T>("save_account_preferences", { changes });
export const accountAnalytics = <T = unknown>(days: number) => invokeCommand<T>("account_analytics", { days });
export const quoteRun = <T = unknown>(sourceDurationMs: number, options?: JobOptions | null) => invokeCommand<T>("quote_run", { sourceDurationMs, options });
export const clipSharing = <T = unknown>(project: string) => invokeCommand<T>("clip_sharing", { project });
export const shareClip = <T = unknown>(project: string, rank: number, account: number, aspectRatio: string, caption?: string | null) => invokeCommand<T>("share_clip", { project, rank, account, aspectRatio, caption });
export const offlineSetupStatus = () => invokeCommand<ReadinessReport>("offline_setup_status");
export const offlineModelsReady = () => invokeCommand<boolean>("offline_models_ready");
export const offlineInstallModels = () => invokeCommand<null>("offline_install_models");
export const offlineInstallModelAgain = (name: string) => invokeCommand<null>("offline_install_model_again", { name });
export const offlineUpdate = <T = unknown>(install: boolean) => invokeCommand<T>("offline_update", { install });
