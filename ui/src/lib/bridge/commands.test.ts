import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeBridge, installFakeBridge } from "@/test/fake-bridge";
import * as commands from "./commands";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

let fake: FakeBridge;
beforeEach(() => {
  fake = installFakeBridge(new Proxy({}, { get: () => () => null }));
});

// The wrappers that adapt their arguments: [wrapper call, command name, the argument object sent].
// The plain ones are generated from the program's declarations.
const CASES: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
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
  ["saveMediaFolder (new)", () => commands.saveMediaFolder("Clips"), "save_media_folder", { name: "Clips", id: null }],
  [
    "moveLibraryMedia",
    () => commands.moveLibraryMedia({ whole: "item" }, "m1", "f1"),
    "move_library_media",
    { id: "m1", folder: "f1" },
  ],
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
  ["subjectsAt (negative time)", () => commands.subjectsAt(ID, -3.6), "subjects_at", { id: ID, sourceMs: 0 }],
  ["subjectsAt (half way)", () => commands.subjectsAt(ID, 1234.5), "subjects_at", { id: ID, sourceMs: 1235 }],
  [
    "clipSuggestions",
    () => commands.clipSuggestions({ transcript: [1], durationMs: 9, taken: [2] }),
    "clip_suggestions",
    { transcript: [1], durationMs: 9, taken: [2] },
  ],
  ["listTemplates (no options)", () => commands.listTemplates(), "list_templates", { cursor: null, query: "", category: "all" }],
  [
    "listTemplates (all options)",
    () => commands.listTemplates({ cursor: "c", query: "q", category: "podcast" }),
    "list_templates",
    { cursor: "c", query: "q", category: "podcast" },
  ],
  ["listBrandKits (no options)", () => commands.listBrandKits(), "list_brand_kits", { cursor: null, query: "" }],
  [
    "suggestPrompt",
    () => commands.suggestPrompt({ title: "T", category: "c", tags: ["a"], preset: "p", duration_ms: 5000 }),
    "suggest_prompt",
    { title: "T", category: "c", tags: ["a"], preset: "p", durationMs: 5000 },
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
  ["checkForUpdate", () => commands.checkForUpdate(), "offline_update", { install: false }],
  ["installUpdate", () => commands.installUpdate(), "offline_update", { install: true }],
];

describe("command wrappers", () => {
  it.each(CASES)("%s sends one call with the command's name and adapted members", async (_label, wrapper, name, args) => {
    await wrapper().catch(() => undefined);
    expect(fake.invoke).toHaveBeenCalledTimes(1);
    const [sentName, sentArgs] = fake.invoke.mock.calls[0];
    expect(sentName).toBe(name);
    // Members sent as undefined never reach the native side: compare the JSON text.
    expect(JSON.parse(JSON.stringify(sentArgs))).toEqual(args);
  });

  it.each([
    ["a bare path", "/clips/1.mp4"],
    ["an object", { path: "/clips/1.mp4" }],
  ])("reads the rendered path answered as %s", async (_label, answer) => {
    fake = installFakeBridge({ render_clip: () => answer });
    await expect(commands.renderClip(ID, 1, true)).resolves.toBe("/clips/1.mp4");
    expect(fake.callsOf("render_clip")).toEqual([{ id: ID, rank: 1, preview: true }]);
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
          { id: "d", added_at_ms: 0 },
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
      { id: "d", kind: "video", added_at_ms: 0, durationMs: null, sizeBytes: null, created_at: null },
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

describe("saving subtitles", () => {
  const made: Blob[] = [];
  beforeEach(() => {
    made.length = 0;
    // jsdom has no object addresses.
    Object.assign(URL, {
      createObjectURL: (blob: Blob) => (made.push(blob), "blob:subtitles"),
      revokeObjectURL: () => undefined,
    });
  });
  // The stand-ins stay: the download lets its address go a minute later.
  afterEach(() => vi.restoreAllMocks());
  const textOf = (blob: Blob) =>
    new Promise<unknown>((read) => {
      const reader = new FileReader();
      reader.onload = () => read(reader.result);
      reader.readAsText(blob);
    });

  // The window and a browser beside a display have the program's save dialog; a browser without one downloads.
  it.each([
    ["the window", { window: true, page_chooses: false, page_asks: false }, false],
    ["a browser beside a display", { window: false, page_chooses: false, page_asks: true }, false],
    ["a browser without a display", { window: false, page_chooses: true, page_asks: true }, true],
  ])("in %s", async (_place, facilities, downloads) => {
    const bridge = installFakeBridge({ "plugin:app|facilities": () => facilities, save_subtitles: () => false });
    const clicked = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      expect(this.download).toBe("Talk.VTT");
      expect(this.href).toBe("blob:subtitles");
    });
    const text = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello";
    // Cancelling the program's dialog saves nothing; a download is the browser's to finish.
    await expect(commands.saveSubtitles("Talk.VTT", text)).resolves.toBe(downloads);
    expect(bridge.callsOf("save_subtitles")).toEqual(downloads ? [] : [{ suggestedName: "Talk.VTT", contents: text }]);
    expect(clicked).toHaveBeenCalledTimes(downloads ? 1 : 0);
    expect(await Promise.all(made.map(textOf))).toEqual(downloads ? [text] : []);
    expect(made.map((blob) => blob.type)).toEqual(downloads ? ["text/vtt"] : []);
    expect(document.querySelector("a[download]")).toBeNull();
  });
});
