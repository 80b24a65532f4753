import { beforeEach, describe, expect, it } from "vitest";
import { type FakeBridge, installFakeBridge } from "@/test/fake-bridge";
import * as commands from "./commands";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OPTIONS = { preset: "default" };

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge(new Proxy({}, { get: () => () => null }));
});

const SETTINGS = {
  previous_projects: null,
  workspace: "/w",
  projects: "/p",
  cache: "/c",
  temp: "/t",
  exports: "/e",
  profile: "balanced",
  custom_threads: 1,
};

// [wrapper call, command name, the argument object sent]
const CASES: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ["listProjectsPage", () => commands.listProjectsPage({ tab: "all" }), "list_projects_page", { asked: { tab: "all" } }],
  ["libraryDigest", () => commands.libraryDigest(5), "library_digest", { recent: 5 }],
  ["searchLibrary", () => commands.searchLibrary("talk"), "search_library", { query: "talk" }],
  ["queuedProjects", () => commands.queuedProjects(), "queued_projects", {}],
  ["getProject", () => commands.getProject(ID), "get_project", { id: ID }],
  ["inspectLink", () => commands.inspectLink("https://a.b/c"), "inspect_link", { url: "https://a.b/c" }],
  ["inspectSource", () => commands.inspectSource("/v.mp4"), "inspect_source", { path: "/v.mp4" }],
  [
    "createProjectFromUrl",
    () => commands.createProjectFromUrl("https://a.b/c", "Talk", OPTIONS),
    "create_project_from_url",
    { url: "https://a.b/c", name: "Talk", options: OPTIONS },
  ],
  [
    "createProject",
    () => commands.createProject("Talk", "/v.mp4", OPTIONS),
    "create_project",
    { name: "Talk", sourcePath: "/v.mp4", options: OPTIONS },
  ],
  ["retryProject", () => commands.retryProject(ID), "retry_project", { id: ID }],
  ["listProjectMedia", () => commands.listProjectMedia(ID), "list_project_media", { id: ID }],
  [
    "listAccountMedia (no options)",
    () => commands.listAccountMedia(),
    "list_account_media",
    { purpose: "timeline", cursor: null, query: "", filter: null, folder: null, sort: null },
  ],
  [
    "listAccountMedia (all options)",
    () => commands.listAccountMedia({ purpose: "library", cursor: "c", query: "q", filter: "f", folder: "d", sort: "s" }),
    "list_account_media",
    { purpose: "library", cursor: "c", query: "q", filter: "f", folder: "d", sort: "s" },
  ],
  ["listMediaFolders", () => commands.listMediaFolders(), "list_media_folders", {}],
  ["saveMediaFolder (new)", () => commands.saveMediaFolder("Clips"), "save_media_folder", { name: "Clips", id: null }],
  ["saveMediaFolder (rename)", () => commands.saveMediaFolder("Clips", "f1"), "save_media_folder", { name: "Clips", id: "f1" }],
  ["deleteMediaFolder", () => commands.deleteMediaFolder("f1"), "delete_media_folder", { id: "f1" }],
  [
    "moveLibraryMedia",
    () => commands.moveLibraryMedia({ whole: "item" }, "m1", "f1"),
    "move_library_media",
    { id: "m1", folder: "f1" },
  ],
  [
    "favoriteLibraryMedia",
    () => commands.favoriteLibraryMedia("m1", true),
    "favorite_library_media",
    { id: "m1", favorited: true },
  ],
  ["offlineRemoveLibraryMedia", () => commands.offlineRemoveLibraryMedia("m1"), "offline_remove_library_media", { id: "m1" }],
  ["fetchAccountMedia", () => commands.fetchAccountMedia("a1", "n"), "fetch_account_media", { asset: "a1", name: "n" }],
  ["previewAccountMedia", () => commands.previewAccountMedia("a1", "n"), "preview_account_media", { asset: "a1", name: "n" }],
  [
    "importAccountMedia",
    () => commands.importAccountMedia(ID, "a1", "n"),
    "import_account_media",
    { project: ID, asset: "a1", name: "n" },
  ],
  ["importMediaFile", () => commands.importMediaFile(ID, "/a.png"), "import_media_file", { id: ID, path: "/a.png" }],
  ["importMediaUrl", () => commands.importMediaUrl(ID, "https://a.b"), "import_media_url", { id: ID, url: "https://a.b" }],
  ["cancelJob", () => commands.cancelJob(ID), "cancel_job", { id: ID }],
  ["clipSpec", () => commands.clipSpec(ID, 2), "clip_spec", { id: ID, rank: 2 }],
  ["projectSource", () => commands.projectSource(ID), "project_source", { id: ID }],
  ["editClip", () => commands.editClip(ID, 2, { op: "x" }), "edit_clip", { id: ID, rank: 2, change: { op: "x" } }],
  [
    "applyToProjectClips (no dry run given)",
    () => commands.applyToProjectClips(ID, 2, { op: "x" }),
    "apply_to_project_clips",
    { id: ID, exceptRank: 2, change: { op: "x" }, dryRun: false },
  ],
  [
    "applyToProjectClips (dry run)",
    () => commands.applyToProjectClips(ID, 2, { op: "x" }, true),
    "apply_to_project_clips",
    { id: ID, exceptRank: 2, change: { op: "x" }, dryRun: true },
  ],
  ["renderClip", () => commands.renderClip(ID, 2, true), "render_clip", { id: ID, rank: 2, preview: true }],
  [
    "trackSubject",
    () => commands.trackSubject(ID, 2, { targets: [] }),
    "track_subject",
    { id: ID, rank: 2, ask: { targets: [] } },
  ],
  ["cancelTracking", () => commands.cancelTracking(ID, 2), "cancel_tracking", { id: ID, rank: 2 }],
  ["subjectsAt (negative time)", () => commands.subjectsAt(ID, -3.6), "subjects_at", { id: ID, sourceMs: 0 }],
  ["subjectsAt (half way)", () => commands.subjectsAt(ID, 1234.5), "subjects_at", { id: ID, sourceMs: 1235 }],
  ["subjectTrack", () => commands.subjectTrack(ID, "k"), "subject_track", { id: ID, key: "k" }],
  ["findFootage", () => commands.findFootage(["sea"], 4000), "find_footage", { keywords: ["sea"], wantedMs: 4000 }],
  ["fetchFootage", () => commands.fetchFootage(ID, { id: "x" }), "fetch_footage", { id: ID, footage: { id: "x" } }],
  ["findSounds", () => commands.findSounds("rain", "effect"), "find_sounds", { query: "rain", kind: "effect" }],
  ["fetchSound", () => commands.fetchSound(ID, { id: "x" }), "fetch_sound", { id: ID, sound: { id: "x" } }],
  [
    "clipSuggestions",
    () => commands.clipSuggestions({ transcript: [1], durationMs: 9, taken: [2] }),
    "clip_suggestions",
    { transcript: [1], durationMs: 9, taken: [2] },
  ],
  ["clipKeyWords", () => commands.clipKeyWords([{ text: "a" }]), "clip_key_words", { lines: [{ text: "a" }] }],
  ["saveSubtitles", () => commands.saveSubtitles("a.srt", "1"), "save_subtitles", { suggestedName: "a.srt", contents: "1" }],
  ["translateLines", () => commands.translateLines(["a"], "de"), "translate_lines", { lines: ["a"], into: "de" }],
  ["setUploadsClips", () => commands.setUploadsClips(ID, true), "set_uploads_clips", { id: ID, uploads: true }],
  ["jobQueue", () => commands.jobQueue(), "job_queue", {}],
  ["reorderQueue", () => commands.reorderQueue([ID]), "reorder_queue", { ids: [ID] }],
  ["deleteProject", () => commands.deleteProject(ID), "delete_project", { id: ID }],
  ["removeDownloadedSource", () => commands.removeDownloadedSource(ID), "remove_downloaded_source", { id: ID }],
  ["sourcesUsage", () => commands.sourcesUsage(), "sources_usage", {}],
  ["diskSpace", () => commands.diskSpace(), "disk_space", {}],
  ["setClipVerdict", () => commands.setClipVerdict(ID, 2, null), "set_clip_verdict", { id: ID, rank: 2, verdict: null }],
  ["session", () => commands.session(), "session", {}],
  ["refreshSession", () => commands.refreshSession(), "refresh_session", {}],
  ["startBrowserSignIn", () => commands.startBrowserSignIn(), "start_browser_sign_in", {}],
  ["pollBrowserSignIn", () => commands.pollBrowserSignIn(), "poll_browser_sign_in", {}],
  ["cancelBrowserSignIn", () => commands.cancelBrowserSignIn(), "cancel_browser_sign_in", {}],
  ["signOut", () => commands.signOut(), "sign_out", {}],
  ["syncNow", () => commands.syncNow(), "sync_now", {}],
  ["downloadSettings", () => commands.downloadSettings(), "download_settings", {}],
  ["setCookieBrowser", () => commands.setCookieBrowser(null), "set_cookie_browser", { browser: null }],
  ["setCookiesFile", () => commands.setCookiesFile("/c.txt"), "set_cookies_file", { path: "/c.txt" }],
  ["listTemplates (no options)", () => commands.listTemplates(), "list_templates", { cursor: null, query: "", category: "all" }],
  [
    "listTemplates (all options)",
    () => commands.listTemplates({ cursor: "c", query: "q", category: "podcast" }),
    "list_templates",
    { cursor: "c", query: "q", category: "podcast" },
  ],
  ["showTemplate", () => commands.showTemplate("t1"), "show_template", { template: "t1" }],
  ["saveTemplate", () => commands.saveTemplate("t1", { name: "n" }), "save_template", { template: "t1", fields: { name: "n" } }],
  ["deleteTemplate", () => commands.deleteTemplate("t1"), "delete_template", { template: "t1" }],
  ["listBrandKits (no options)", () => commands.listBrandKits(), "list_brand_kits", { cursor: null, query: "" }],
  ["listBrandKitChoices", () => commands.listBrandKitChoices(), "list_brand_kit_choices", {}],
  ["showBrandKit", () => commands.showBrandKit(3), "show_brand_kit", { kit: 3 }],
  [
    "saveBrandKit",
    () => commands.saveBrandKit(3, { name: "n" }, "/l.png", "/m.mp3"),
    "save_brand_kit",
    { kit: 3, fields: { name: "n" }, logo: "/l.png", music: "/m.mp3" },
  ],
  ["deleteBrandKit", () => commands.deleteBrandKit(3), "delete_brand_kit", { kit: 3 }],
  [
    "prepareBrandKit",
    () => commands.prepareBrandKit(3, [{ kind: "logo" }]),
    "prepare_brand_kit",
    { kit: 3, files: [{ kind: "logo" }] },
  ],
  [
    "suggestPrompt",
    () => commands.suggestPrompt({ title: "T", category: "c", tags: ["a"], preset: "p", duration_ms: 5000 }),
    "suggest_prompt",
    { title: "T", category: "c", tags: ["a"], preset: "p", durationMs: 5000 },
  ],
  ["accountPreferences", () => commands.accountPreferences(), "account_preferences", {}],
  ["saveAccountPreferences", () => commands.saveAccountPreferences({ a: 1 }), "save_account_preferences", { changes: { a: 1 } }],
  ["accountAnalytics", () => commands.accountAnalytics(30), "account_analytics", { days: 30 }],
  ["clipSharing", () => commands.clipSharing(ID), "clip_sharing", { project: ID }],
  [
    "shareClip",
    () => commands.shareClip(ID, 2, 7, "9:16", "hi"),
    "share_clip",
    { project: ID, rank: 2, account: 7, aspectRatio: "9:16", caption: "hi" },
  ],
  [
    "exportClips (all clips)",
    () => commands.exportClips(ID, { preset: "p" }),
    "export_clips",
    { id: ID, settings: { preset: "p" } },
  ],
  [
    "exportClip (one clip, no settings)",
    () => commands.exportClip(ID, 2, 1000, 5000),
    "export_clips",
    { id: ID, rank: 2, settings: { watermark: true, range_start_ms: 1000, range_end_ms: 5000 } },
  ],
  [
    "exportClip (one clip, watermark forced)",
    () => commands.exportClip(ID, 2, 1000, 5000, { preset: "p", watermark: false }),
    "export_clips",
    { id: ID, rank: 2, settings: { preset: "p", watermark: true, range_start_ms: 1000, range_end_ms: 5000 } },
  ],
  ["revealPath", () => commands.revealPath("/a"), "reveal_path", { path: "/a" }],
  ["listVocabulary", () => commands.listVocabulary(), "list_vocabulary", {}],
  [
    "rememberCorrection",
    () => commands.rememberCorrection("quest", "Quesk"),
    "remember_correction",
    { heard: "quest", meant: "Quesk" },
  ],
  ["forgetCorrection", () => commands.forgetCorrection("c1"), "forget_correction", { id: "c1" }],
  ["recoveryPoints", () => commands.recoveryPoints(ID), "recovery_points", { id: ID }],
  ["restoreRecoveryPoint", () => commands.restoreRecoveryPoint(ID, 1700), "restore_recovery_point", { id: ID, atMs: 1700 }],
  ["saveRecoveryCopy", () => commands.saveRecoveryCopy(ID), "save_recovery_copy", { id: ID }],
  ["diagnosticBundle", () => commands.diagnosticBundle(), "diagnostic_bundle", {}],
  ["openingProject", () => commands.openingProject(ID), "opening_project", { id: ID }],
  ["projectOpened", () => commands.projectOpened(), "project_opened", {}],
  ["troubleOpening", () => commands.troubleOpening(), "trouble_opening", {}],
  ["setSafeMode", () => commands.setSafeMode(true), "set_safe_mode", { on: true }],
  ["safeMode", () => commands.safeMode(), "safe_mode", {}],
  ["checkForUpdate", () => commands.checkForUpdate(), "offline_update", { install: false }],
  ["installUpdate", () => commands.installUpdate(), "offline_update", { install: true }],
  ["restartAfterUpdate", () => commands.restartAfterUpdate(), "restart_after_update", {}],
  ["desktopCapabilities", () => commands.desktopCapabilities(), "desktop_capabilities", {}],
  ["offlineSettings", () => commands.offlineSettings(), "offline_settings", {}],
  ["offlineSaveSettings", () => commands.offlineSaveSettings(SETTINGS), "offline_save_settings", { settings: SETTINGS }],
  ["offlineSetupStatus", () => commands.offlineSetupStatus(), "offline_setup_status", {}],
];

describe("command wrappers", () => {
  it.each(CASES)("%s sends one call with the command's name and members", async (_label, wrapper, name, args) => {
    await wrapper().catch(() => undefined);
    expect(fake.invoke).toHaveBeenCalledTimes(1);
    const [sentName, sentArgs] = fake.invoke.mock.calls[0];
    expect(sentName).toBe(name);
    // Members sent as undefined never reach the native side: compare the JSON text.
    expect(JSON.parse(JSON.stringify(sentArgs))).toEqual(args);
  });

  it("passes a native refusal on as the same text", async () => {
    fake = installFakeBridge({
      cancel_job: () => {
        throw "That job is not running.";
      },
    });
    await expect(commands.cancelJob(ID)).rejects.toBe("That job is not running.");
  });
});

describe("answer adaptations", () => {
  it("fills the media items of list_account_media from either spelling", async () => {
    installFakeBridge({
      list_account_media: () => ({
        cursor: "next",
        assets: [
          { id: "a", duration_ms: 1500, size_bytes: 20, added_at_ms: Date.UTC(2024, 0, 2) },
          { id: "b", kind: "image", durationMs: 7, sizeBytes: 9, created_at: "kept" },
          { id: "c" },
        ],
      }),
    });
    const answer = await commands.listAccountMedia();
    expect(answer.cursor).toBe("next");
    expect(answer.assets).toEqual([
      {
        id: "a",
        kind: "video",
        duration_ms: 1500,
        size_bytes: 20,
        added_at_ms: Date.UTC(2024, 0, 2),
        durationMs: 1500,
        sizeBytes: 20,
        created_at: "2024-01-02T00:00:00.000Z",
      },
      { id: "b", kind: "image", durationMs: 7, sizeBytes: 9, created_at: "kept" },
      { id: "c", kind: "video", durationMs: null, sizeBytes: null, created_at: null },
    ]);
  });

  it("answers only the media folders that are not fixed", async () => {
    installFakeBridge({
      list_media_folders: () => ({
        folders: [
          { id: "all", fixed: true },
          { id: "f1", name: "Mine" },
          { id: "f2", fixed: false },
        ],
      }),
    });
    expect(await commands.listMediaFolders()).toEqual([
      { id: "f1", name: "Mine" },
      { id: "f2", fixed: false },
    ]);
  });

  it("turns the previewed path into an asset address", async () => {
    installFakeBridge({ preview_account_media: () => "/data/media/a b.mp4" });
    expect(await commands.previewAccountMedia("a", "n")).toBe("/asset/%2Fdata%2Fmedia%2Fa%20b.mp4");
  });

  it.each([
    ["a local path", "/brand/logo.png", "/asset/%2Fbrand%2Flogo.png"],
    ["a data address", "data:image/png;base64,AA", "data:image/png;base64,AA"],
    ["a web address", "https://x.y/logo.png", "https://x.y/logo.png"],
    ["an http address", "http://x.y/logo.png", "http://x.y/logo.png"],
    ["an asset address", "asset://localhost/logo.png", "asset://localhost/logo.png"],
    ["no logo", null, null],
  ])("makes a brand kit logo loadable: %s", async (_label, logo, loadable) => {
    installFakeBridge({
      list_brand_kits: () => ({ assets: [{ id: 1, logo_url: logo }] }),
      show_brand_kit: () => ({ kit: { id: 1, logo_url: logo }, files: [] }),
      save_brand_kit: () => ({ id: 1, logo_url: logo }),
    });
    expect((await commands.listBrandKits()).assets).toEqual([{ id: 1, logo_url: loadable }]);
    expect(await commands.showBrandKit(1)).toEqual({ kit: { id: 1, logo_url: loadable }, files: [] });
    expect(await commands.saveBrandKit(1, {})).toEqual({ id: 1, logo_url: loadable });
  });
});
