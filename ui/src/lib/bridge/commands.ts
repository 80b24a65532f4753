// The commands as the page calls them. The plain ones are the generated
// wrappers themselves; the rest adapt an answer or an argument, and give the
// answers the program does not declare yet the shape the page reads.
import * as contract from "./contract.gen";
import { toAssetUrl } from "./ipc";
import { shellFacilities } from "./shell-facilities";
import type { JsonObject, TemplatePage, UpdateStatus } from "./types";

export {
  accountAnalytics,
  cancelBrowserSignIn,
  cancelJob,
  cancelTracking,
  clipKeyWords,
  clipSharing,
  clipSpec,
  createProject,
  createProjectFromUrl,
  deleteBrandKit,
  deleteMediaFolder,
  deleteProject,
  deleteTemplate,
  desktopCapabilities,
  diagnosticBundle,
  diskSpace,
  downloadSettings,
  editClip,
  exportClips,
  favoriteLibraryMedia,
  fetchAccountMedia,
  fetchFootage,
  fetchSound,
  findFootage,
  findSounds,
  forgetCorrection,
  getProject,
  importAccountMedia,
  importMediaFile,
  inspectLink,
  importMediaUrl,
  inspectSource,
  jobQueue,
  libraryDigest,
  libraryMediaThumbnail,
  listBrandKitChoices,
  listProjectMedia,
  listProjectsPage,
  listVocabulary,
  offlineInstallModelAgain,
  offlineInstallModels,
  offlineModelsReady,
  offlineImportLibrary,
  offlineRemoveLibraryMedia,
  offlineSaveSettings,
  offlineSettings,
  offlineSetupStatus,
  openingProject,
  pollBrowserSignIn,
  prepareBrandKit,
  projectOpened,
  projectSource,
  queuedProjects,
  recoveryPoints,
  refreshSession,
  rememberCorrection,
  removeDownloadedSource,
  reorderQueue,
  restartAfterUpdate,
  restoreRecoveryPoint,
  retryProject,
  revealPath,
  safeMode,
  saveRecoveryCopy,
  searchLibrary,
  session,
  setClipVerdict,
  setCookieBrowser,
  setCookiesFile,
  setSafeMode,
  setUploadsClips,
  shareClip,
  signOut,
  sourcesUsage,
  startBrowserSignIn,
  outputRuns,
  stoppedExports,
  subjectTrack,
  syncNow,
  trackSubject,
  translateLines,
  troubleOpening,
  windowPlaybackProblem,
} from "./contract.gen";

export const COOKIE_BROWSERS = ["brave", "chrome", "chromium", "edge", "firefox", "opera", "safari", "vivaldi"] as const;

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
    // An import time of 0 is no time at all.
    created_at: item.created_at ?? (typeof addedAt === "number" && addedAt !== 0 ? new Date(addedAt).toISOString() : null),
  };
}

export async function listAccountMedia(options: AccountMediaOptions = {}) {
  const answer = await contract.listAccountMedia<{ assets?: JsonObject[] } & JsonObject>(
    options.purpose ?? "timeline",
    options.cursor ?? null,
    options.query ?? "",
    options.filter ?? null,
    options.folder ?? null,
    options.sort ?? null,
  );
  return Array.isArray(answer.assets) ? { ...answer, assets: answer.assets.map(adaptMediaItem) } : answer;
}

export async function listMediaFolders() {
  const answer = await contract.listMediaFolders<{ folders?: JsonObject[] }>();
  return (answer.folders ?? []).filter((folder) => !folder.fixed);
}

export const saveMediaFolder = (name: string, id: string | null = null) => contract.saveMediaFolder<JsonObject>(name, id);
export const moveLibraryMedia = (_item: unknown, id: string, folder: string | null) => contract.moveLibraryMedia(id, folder);
export async function previewAccountMedia(asset: string, name: string) {
  return toAssetUrl(await contract.previewAccountMedia(asset, name));
}
/** A copy of a library video that the page can play, made when first asked for. */
export async function libraryMediaProxy(asset: string) {
  return toAssetUrl(await contract.libraryMediaProxy(asset));
}

// --- Clips and subjects

export const applyToProjectClips = (id: string, exceptRank: number, change: unknown, dryRun = false) =>
  contract.applyToProjectClips(id, exceptRank, change, dryRun);
export const subjectsAt = (id: string, time: number) => contract.subjectsAt(id, Math.max(0, Math.round(time)));

/** The rendered file's path; the program answers it bare or as `{path}`. */
export async function renderClip(id: string, rank: number, preview: boolean): Promise<string> {
  const answer: unknown = await contract.renderClip(id, rank, preview);
  return typeof answer === "string" ? answer : String((answer as { path: unknown }).path);
}

// --- Text intelligence

export const clipSuggestions = ({
  transcript,
  durationMs,
  taken,
}: {
  transcript: unknown[];
  durationMs: number;
  taken: unknown[];
}) => contract.clipSuggestions(transcript, durationMs, taken);

export interface PromptAsk {
  title: string;
  category?: string | null;
  tags: string[];
  preset: string;
  duration_ms?: number | null;
}
export const suggestPrompt = ({ title, category, tags, preset, duration_ms }: PromptAsk) =>
  contract.suggestPrompt(title, category ?? null, tags, preset, duration_ms);

// --- Templates and brand kits

export interface TemplateListOptions {
  cursor?: string | null;
  query?: string;
  category?: string;
}

export const listTemplates = (options: TemplateListOptions = {}) =>
  contract.listTemplates<TemplatePage>(options.cursor ?? null, options.query ?? "", options.category ?? "all");
export const showTemplate = (template: string) => contract.showTemplate<JsonObject>(template);
export const saveTemplate = (template: string | null, fields: unknown) => contract.saveTemplate<JsonObject>(template, fields);

/** A local path becomes an asset address; addresses the page can already load stay. */
function loadable<T extends JsonObject>(kit: T): T {
  const logo = kit.logo_url;
  if (typeof logo !== "string" || /^(https?|asset|data):/.test(logo)) return kit;
  return { ...kit, logo_url: toAssetUrl(logo) };
}

export async function listBrandKits(options: { cursor?: string | null; query?: string } = {}) {
  const answer = await contract.listBrandKits<{ assets?: JsonObject[] } & JsonObject>(
    options.cursor ?? null,
    options.query ?? "",
  );
  return Array.isArray(answer.assets) ? { ...answer, assets: answer.assets.map(loadable) } : answer;
}
export async function showBrandKit(kit: number) {
  const answer = await contract.showBrandKit<{ kit: JsonObject } & JsonObject>(kit);
  return { ...answer, kit: loadable(answer.kit) };
}
export async function saveBrandKit(kit: number | null, fields: unknown, logo?: string | null, music?: string | null) {
  return loadable(await contract.saveBrandKit<JsonObject>(kit, fields, logo, music));
}

// --- Account

export const accountPreferences = () => contract.accountPreferences<JsonObject>();
export const saveAccountPreferences = (changes: JsonObject) => contract.saveAccountPreferences<JsonObject>(changes);

// --- Exports

/** One clip's range, always watermarked whatever the settings say. */
export const exportClip = (id: string, rank: number, start: number, end: number, settings: JsonObject = {}) =>
  contract.exportClips(id, { ...settings, watermark: true, range_start_ms: start, range_end_ms: end }, rank);

// --- Setup and updates

export const checkForUpdate = () => contract.offlineUpdate<UpdateStatus>(false);
export const installUpdate = () => contract.offlineUpdate<UpdateStatus>(true);

// --- Saving files

/** Hands `contents` to the browser as a download named `name`. */
function download(name: string, contents: string, type: string) {
  const address = URL.createObjectURL(new Blob([contents], { type }));
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // Some browsers read the file only after the click has returned.
  setTimeout(() => URL.revokeObjectURL(address), 60_000);
}

/**
 * Saves subtitles where the user chooses: in the program's save dialog, or,
 * for a page in a browser that the program shows no dialog for, as the
 * browser's own download. True when saved, false when the user cancelled.
 */
export async function saveSubtitles(suggestedName: string, contents: string): Promise<boolean> {
  const facilities = await shellFacilities().catch(() => null);
  if (!facilities?.page_chooses) return contract.saveSubtitles(suggestedName, contents);
  download(suggestedName, contents, suggestedName.toLowerCase().endsWith(".vtt") ? "text/vtt" : "application/x-subrip");
  return true;
}
