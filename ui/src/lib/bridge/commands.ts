// One wrapper per command: the command's name and the member names of its
// argument object live here and nowhere else.
import { invokeCommand, toAssetUrl } from "./ipc";
import type {
  Capabilities,
  ClipVerdict,
  DownloadSettings,
  JsonObject,
  LibraryDigest,
  LibrarySearch,
  Project,
  ProjectRow,
  ProjectsPage,
  QueueStatus,
  RecoveryPoint,
  Settings,
  SetupStatus,
  TemplatePage,
  UpdateStatus,
} from "./types";

const call = invokeCommand;

export const COOKIE_BROWSERS = ["brave", "chrome", "chromium", "edge", "firefox", "opera", "safari", "vivaldi", "whale"] as const;

// --- Projects and the library

export const listProjectsPage = (asked: JsonObject) => call<ProjectsPage>("list_projects_page", { asked });
export const libraryDigest = (recent: number) => call<LibraryDigest>("library_digest", { recent });
export const searchLibrary = (query: string) => call<LibrarySearch>("search_library", { query });
export const queuedProjects = () => call<ProjectRow[]>("queued_projects");
export const getProject = (id: string) => call<Project>("get_project", { id });
export const inspectLink = (url: string) => call<JsonObject>("inspect_link", { url });
export const inspectSource = (path: string) => call<JsonObject>("inspect_source", { path });
export const createProjectFromUrl = (url: string, name: string, options: JsonObject) =>
  call<Project>("create_project_from_url", { url, name, options });
export const createProject = (name: string, sourcePath: string, options: JsonObject) =>
  call<Project>("create_project", { name, sourcePath, options });
export const retryProject = (id: string) => call<Project>("retry_project", { id });
export const listProjectMedia = (id: string) => call<unknown>("list_project_media", { id });

// --- Media library

export interface AccountMediaOptions {
  purpose?: string;
  cursor?: string | null;
  query?: string;
  filter?: string | null;
  folder?: string | null;
  sort?: string | null;
}

function adaptMediaItem(item: JsonObject): JsonObject {
  const addedAt = item.added_at_ms;
  return {
    ...item,
    kind: item.kind ?? "video",
    durationMs: item.durationMs ?? item.duration_ms ?? null,
    sizeBytes: item.sizeBytes ?? item.size_bytes ?? null,
    created_at: item.created_at ?? (typeof addedAt === "number" ? new Date(addedAt).toISOString() : null),
  };
}

export async function listAccountMedia(options: AccountMediaOptions = {}) {
  const answer = await call<{ assets?: JsonObject[] } & JsonObject>("list_account_media", {
    purpose: options.purpose ?? "timeline",
    cursor: options.cursor ?? null,
    query: options.query ?? "",
    filter: options.filter ?? null,
    folder: options.folder ?? null,
    sort: options.sort ?? null,
  });
  return Array.isArray(answer.assets) ? { ...answer, assets: answer.assets.map(adaptMediaItem) } : answer;
}

export async function listMediaFolders() {
  const answer = await call<{ folders?: JsonObject[] }>("list_media_folders");
  return (answer.folders ?? []).filter((folder) => !folder.fixed);
}

export const saveMediaFolder = (name: string, id: string | null = null) => call<JsonObject>("save_media_folder", { name, id });
export const deleteMediaFolder = (id: string) => call<unknown>("delete_media_folder", { id });
export const moveLibraryMedia = (_item: unknown, id: string, folder: string | null) =>
  call<unknown>("move_library_media", { id, folder });
export const favoriteLibraryMedia = (id: string, favorited: boolean) =>
  call<unknown>("favorite_library_media", { id, favorited });
export const offlineRemoveLibraryMedia = (id: string) => call<unknown>("offline_remove_library_media", { id });
export const fetchAccountMedia = (asset: string, name: string) => call<unknown>("fetch_account_media", { asset, name });
export async function previewAccountMedia(asset: string, name: string) {
  return toAssetUrl(await call<string>("preview_account_media", { asset, name }));
}
export const importAccountMedia = (project: string, asset: string, name: string) =>
  call<unknown>("import_account_media", { project, asset, name });
export const importMediaFile = (id: string, path: string) => call<unknown>("import_media_file", { id, path });
export const importMediaUrl = (id: string, url: string) => call<unknown>("import_media_url", { id, url });

// --- Jobs, clips and subjects

export const cancelJob = (id: string) => call<null>("cancel_job", { id });
export const clipSpec = (id: string, rank: number) => call<unknown>("clip_spec", { id, rank });
export const projectSource = (id: string) => call<unknown>("project_source", { id });
export const editClip = (id: string, rank: number, change: unknown) => call<unknown>("edit_clip", { id, rank, change });
export const applyToProjectClips = (id: string, exceptRank: number, change: unknown, dryRun = false) =>
  call<unknown>("apply_to_project_clips", { id, exceptRank, change, dryRun });
export const renderClip = (id: string, rank: number, preview: boolean) => call<unknown>("render_clip", { id, rank, preview });
export const trackSubject = (id: string, rank: number, ask: JsonObject) => call<unknown>("track_subject", { id, rank, ask });
export const cancelTracking = (id: string, rank: number) => call<unknown>("cancel_tracking", { id, rank });
export const subjectsAt = (id: string, time: number) =>
  call<unknown>("subjects_at", { id, sourceMs: Math.max(0, Math.round(time)) });
export const subjectTrack = (id: string, key: string) => call<unknown>("subject_track", { id, key });

// --- Stock footage and sounds

export const findFootage = (keywords: string[], wantedMs?: number | null) =>
  call<unknown>("find_footage", { keywords, wantedMs });
export const fetchFootage = (id: string, footage: JsonObject) => call<unknown>("fetch_footage", { id, footage });
export const findSounds = (query: string, kind: string) => call<unknown>("find_sounds", { query, kind });
export const fetchSound = (id: string, sound: JsonObject) => call<unknown>("fetch_sound", { id, sound });

// --- Text intelligence and subtitles

export const clipSuggestions = ({ transcript, durationMs, taken }: { transcript: unknown; durationMs: number; taken: unknown }) =>
  call<unknown>("clip_suggestions", { transcript, durationMs, taken });
export const clipKeyWords = (lines: unknown[]) => call<unknown>("clip_key_words", { lines });
export const saveSubtitles = (suggestedName: string, contents: string) =>
  call<unknown>("save_subtitles", { suggestedName, contents });
export const translateLines = (lines: string[], into: string) => call<unknown>("translate_lines", { lines, into });
export const setUploadsClips = (id: string, uploads: boolean) => call<unknown>("set_uploads_clips", { id, uploads });

// --- Queue and sources

export const jobQueue = () => call<QueueStatus>("job_queue");
export const reorderQueue = (ids: string[]) => call<QueueStatus>("reorder_queue", { ids });
export const deleteProject = (id: string) => call<unknown>("delete_project", { id });
export const removeDownloadedSource = (id: string) => call<Project>("remove_downloaded_source", { id });
export const sourcesUsage = () => call<unknown>("sources_usage");
export const diskSpace = () => call<unknown>("disk_space");
export const setClipVerdict = (id: string, rank: number, verdict: ClipVerdict | null) =>
  call<Project>("set_clip_verdict", { id, rank, verdict });

// --- Account

export const session = () => call<JsonObject>("session");
export const refreshSession = () => call<unknown>("refresh_session");
export const startBrowserSignIn = () => call<unknown>("start_browser_sign_in");
export const pollBrowserSignIn = () => call<unknown>("poll_browser_sign_in");
export const cancelBrowserSignIn = () => call<unknown>("cancel_browser_sign_in");
export const signOut = () => call<unknown>("sign_out");
export const syncNow = () => call<unknown>("sync_now");

// --- Downloader cookies

export const downloadSettings = () => call<DownloadSettings>("download_settings");
export const setCookieBrowser = (browser: string | null) => call<DownloadSettings>("set_cookie_browser", { browser });
export const setCookiesFile = (path: string) => call<DownloadSettings>("set_cookies_file", { path });

// --- Templates and brand kits

export interface TemplateListOptions {
  cursor?: string | null;
  query?: string;
  category?: string;
}

export const listTemplates = (options: TemplateListOptions = {}) =>
  call<TemplatePage>("list_templates", {
    cursor: options.cursor ?? null,
    query: options.query ?? "",
    category: options.category ?? "all",
  });
export const showTemplate = (template: string) => call<JsonObject>("show_template", { template });
export const saveTemplate = (template: string | null, fields: unknown) => call<JsonObject>("save_template", { template, fields });
export const deleteTemplate = (template: string) => call<unknown>("delete_template", { template });

/** A local path becomes an asset address; addresses the page can already load stay. */
function loadable<T extends JsonObject>(kit: T): T {
  const logo = kit.logo_url;
  if (typeof logo !== "string" || /^(https?|asset|data):/.test(logo)) return kit;
  return { ...kit, logo_url: toAssetUrl(logo) };
}

export async function listBrandKits(options: { cursor?: string | null; query?: string } = {}) {
  const answer = await call<{ assets?: JsonObject[] } & JsonObject>("list_brand_kits", {
    cursor: options.cursor ?? null,
    query: options.query ?? "",
  });
  return Array.isArray(answer.assets) ? { ...answer, assets: answer.assets.map(loadable) } : answer;
}
export const listBrandKitChoices = () => call<unknown>("list_brand_kit_choices");
export async function showBrandKit(kit: number) {
  const answer = await call<{ kit: JsonObject } & JsonObject>("show_brand_kit", { kit });
  return { ...answer, kit: loadable(answer.kit) };
}
export async function saveBrandKit(kit: number | null, fields: unknown, logo?: string | null, music?: string | null) {
  return loadable(await call<JsonObject>("save_brand_kit", { kit, fields, logo, music }));
}
export const deleteBrandKit = (kit: number) => call<unknown>("delete_brand_kit", { kit });
export const prepareBrandKit = (kit: number, files: unknown[]) => call<unknown>("prepare_brand_kit", { kit, files });

export interface PromptAsk {
  title: string;
  category?: string | null;
  tags: string[];
  preset: string;
  duration_ms?: number | null;
}
export const suggestPrompt = ({ title, category, tags, preset, duration_ms }: PromptAsk) =>
  call<unknown>("suggest_prompt", { title, category, tags, preset, durationMs: duration_ms });
export const accountPreferences = () => call<JsonObject>("account_preferences");
export const saveAccountPreferences = (changes: JsonObject) => call<JsonObject>("save_account_preferences", { changes });
export const accountAnalytics = (days: number) => call<unknown>("account_analytics", { days });
export const clipSharing = (project: string) => call<unknown>("clip_sharing", { project });
export const shareClip = (project: string, rank: number, account: number, aspectRatio: string, caption?: string | null) =>
  call<unknown>("share_clip", { project, rank, account, aspectRatio, caption });

// --- Exports

export const exportClips = (id: string, settings: JsonObject) => call<unknown>("export_clips", { id, settings });
export const exportClip = (id: string, rank: number, start: number, end: number, settings: JsonObject = {}) =>
  call<unknown>("export_clips", {
    id,
    rank,
    settings: { ...settings, watermark: true, range_start_ms: start, range_end_ms: end },
  });
export const revealPath = (path: string) => call<unknown>("reveal_path", { path });

// --- Vocabulary, recovery and diagnostics

export const listVocabulary = () => call<unknown>("list_vocabulary");
export const rememberCorrection = (heard: string, meant: string) => call<unknown>("remember_correction", { heard, meant });
export const forgetCorrection = (id: string) => call<unknown>("forget_correction", { id });
export const recoveryPoints = (id: string) => call<RecoveryPoint[]>("recovery_points", { id });
export const restoreRecoveryPoint = (id: string, atMs: number) => call<Project>("restore_recovery_point", { id, atMs });
export const saveRecoveryCopy = (id: string) => call<string>("save_recovery_copy", { id });
export const diagnosticBundle = () => call<string>("diagnostic_bundle");

// --- Opening guard, safe mode and updates

export const openingProject = (id: string) => call<null>("opening_project", { id });
export const projectOpened = () => call<null>("project_opened");
export const troubleOpening = () => call<string | null>("trouble_opening");
export const setSafeMode = (on: boolean) => call<boolean>("set_safe_mode", { on });
export const safeMode = () => call<boolean>("safe_mode");
export const checkForUpdate = () => call<UpdateStatus>("offline_update", { install: false });
export const installUpdate = () => call<UpdateStatus>("offline_update", { install: true });
export const restartAfterUpdate = () => call<null>("restart_after_update");

// --- Calls that take no wrapper of their own in the screens' table, kept here so
// that no screen spells a command name.

export const desktopCapabilities = () => call<Capabilities>("desktop_capabilities");
export const offlineSettings = () => call<Settings>("offline_settings");
export const offlineSaveSettings = (settings: Settings) => call<null>("offline_save_settings", { settings });
export const offlineSetupStatus = () => call<SetupStatus>("offline_setup_status");
