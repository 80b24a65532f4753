import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { EditConflict, type PlatformFacts } from "./platform";
import { makeEditorPlatform } from "./desktop-platform";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const SENT = { title: "A", edited_at_ms: 1000, base_revision: 3 };

function platformWith(answers: Parameters<typeof installFakeBridge>[0], facts: Partial<PlatformFacts> = {}) {
  const fake = installFakeBridge(answers);
  const platform = makeEditorPlatform({
    projectId: ID,
    rank: 2,
    accountSync: false,
    accountName: null,
    source: { url: "/asset/x", unplayable: false },
    onClose: vi.fn(),
    ...facts,
  });
  return { fake, platform };
}

const refuse = (text: string) => () => {
  throw text;
};

describe("apply", () => {
  it("answers the engine's figures", async () => {
    const { fake, platform } = platformWith({
      edit_clip: () => ({ spec_path: "s", duration_ms: 900, removed_ms: 100, caption_phrases: 3, needs_render: true }),
    });
    await expect(platform.apply(SENT, { render: false })).resolves.toEqual({
      durationMs: 900,
      removedMs: 100,
      captionPhrases: 3,
      needsRender: true,
    });
    expect(fake.callsOf("edit_clip")).toEqual([{ id: ID, rank: 2, change: SENT }]);
  });

  it.each([
    ["a stale base anywhere in the text", "The engine said: edit conflict: revision 4 is not 3", true],
    ["any other refusal", "That project is still running.", false],
  ])("passes on %s", async (_label, text, conflict) => {
    const { platform } = platformWith({ edit_clip: refuse(text) });
    const failure = await platform.apply(SENT).catch((caught: unknown) => caught);
    expect(failure instanceof EditConflict).toBe(conflict);
    expect(failure instanceof EditConflict ? failure.message : failure).toBe(text);
  });
});

it("reads the document with loopback addresses", async () => {
  const { platform } = platformWith({
    clip_spec: () => ({ revision: 3, render: { url: "asset://localhost/%2Fc.mp4", coverUrl: null } }),
  });
  expect((await platform.reload()).render.url).toBe("/asset/%2Fc.mp4");
});

it.each([
  ["a bare path", "/clips/p.mp4"],
  ["an object", { path: "/clips/p.mp4" }],
])("answers the preview's address when the render answers %s", async (_label, answer) => {
  const { platform } = platformWith({ render_clip: () => answer });
  await expect(platform.renderPreview()).resolves.toBe("/asset/%2Fclips%2Fp.mp4");
});

it("renders and reads the clip again", async () => {
  const { fake, platform } = platformWith({ render_clip: () => "/c.mp4", clip_spec: () => ({ revision: 1 }) });
  await platform.render();
  expect(fake.callsOf("render_clip")).toEqual([{ id: ID, rank: 2, preview: false }]);
  expect(fake.callsOf("clip_spec")).toHaveLength(1);
});

it("passes on the render fraction of this clip only, until stopped", async () => {
  const { fake, platform } = platformWith({});
  const heard = vi.fn();
  const stop = platform.followRender(heard);
  await vi.waitFor(() => expect(fake.listening("render:progress")).toBe(1));
  fake.emit("render:progress", { project: ID, rank: 2, fraction: 0.25 });
  fake.emit("render:progress", { project: ID, rank: 3, fraction: 0.5 });
  fake.emit("render:progress", { project: "other", rank: 2, fraction: 0.75 });
  stop();
  fake.emit("render:progress", { project: ID, rank: 2, fraction: 1 });
  expect(heard.mock.calls).toEqual([[0.25]]);
  await vi.waitFor(() => expect(fake.listening("render:progress")).toBe(0));
});

it("follows template pages until a cursor comes back", async () => {
  const pages: Record<string, { assets: unknown[]; next_cursor: string | null }> = {
    first: { assets: [{ id: "a", name: "A", options: { layout: "split_screen" }, caption_style: "bold" }], next_cursor: "p2" },
    p2: { assets: [{ id: "b", name: "B", brand_kit_id: 4 }], next_cursor: "p2" },
  };
  const { fake, platform } = platformWith({ list_templates: ({ cursor }) => pages[(cursor as string | null) ?? "first"] });
  expect(await platform.templateChoices()).toEqual([
    { id: "a", name: "A", layout: "split_screen", captionStyle: "bold", brandKitId: null },
    { id: "b", name: "B", layout: null, captionStyle: null, brandKitId: 4 },
  ]);
  expect(fake.callsOf("list_templates")).toEqual([
    { cursor: null, query: "", category: "all" },
    { cursor: "p2", query: "", category: "all" },
  ]);
});

describe("exportSelection", () => {
  const inWindow = { "plugin:app|facilities": () => ({ window: true, page_chooses: false }) };
  const exported = (clips: { path: string }[]) => () => ({ directory: "/exports/p", clips, bytes: 1 });

  it.each<[string, { start: number; end: number }, string | null, Record<string, unknown>]>([
    [
      "a preset's settings with the whole-ms range",
      { start: 1200.4, end: 5000.6 },
      "web",
      {
        container: "webm",
        video_codec: "vp9",
        height: 1080,
        quality: 32,
        watermark: true,
        range_start_ms: 1200,
        range_end_ms: 5001,
      },
    ],
    [
      "an unknown preset as the range alone",
      { start: 0, end: 900 },
      "vintage",
      { watermark: true, range_start_ms: 0, range_end_ms: 900 },
    ],
    ["no preset as the range alone", { start: 0, end: 900 }, null, { watermark: true, range_start_ms: 0, range_end_ms: 900 }],
    [
      "a range that rounds to nothing as one millisecond",
      { start: 10.2, end: 10.4 },
      null,
      { watermark: true, range_start_ms: 10, range_end_ms: 11 },
    ],
  ])("sends %s", async (_label, range, choice, settings) => {
    const { fake, platform } = platformWith({
      ...inWindow,
      export_clips: exported([{ path: "/exports/p/1.mp4" }]),
      reveal_path: () => null,
    });
    await expect(platform.exportSelection(range, choice)).resolves.toEqual({
      path: "/exports/p/1.mp4",
      note: "Exported 1.mp4 to /exports/p.",
    });
    expect(fake.callsOf("export_clips")).toEqual([{ id: ID, rank: 2, settings }]);
    expect(fake.callsOf("reveal_path")).toEqual([{ path: "/exports/p/1.mp4" }]);
  });

  it("shows the folder when no clip was answered", async () => {
    const { fake, platform } = platformWith({ ...inWindow, export_clips: exported([]), reveal_path: () => null });
    await platform.exportSelection({ start: 0, end: 10 }, "master");
    expect(fake.callsOf("reveal_path")).toEqual([{ path: "/exports/p" }]);
  });

  it("names the folder in a browser without asking a file manager on the program's desktop", async () => {
    const { fake, platform } = platformWith({
      "plugin:app|facilities": () => ({ window: false, page_chooses: true }),
      export_clips: exported([{ path: "/exports/p/1.mp4" }]),
      reveal_path: () => null,
    });
    await expect(platform.exportSelection({ start: 0, end: 10 }, null)).resolves.toEqual({
      path: "/exports/p/1.mp4",
      note: "Exported 1.mp4 to /exports/p.",
    });
    expect(fake.callsOf("reveal_path")).toEqual([]);
  });

  it("counts the export as done when its file cannot be shown", async () => {
    const { platform } = platformWith({
      ...inWindow,
      export_clips: exported([{ path: "/exports/p/1.mp4" }]),
      reveal_path: refuse("No file manager answered."),
    });
    const done = await platform.exportSelection({ start: 0, end: 10 }, null);
    expect(done.path).toBe("/exports/p/1.mp4");
    expect(done.note).toBe("Exported 1.mp4 to /exports/p. It could not be shown in its folder: No file manager answered.");
  });

  it("fails with the engine's text when the export fails", async () => {
    const { fake, platform } = platformWith({ export_clips: refuse("The disk is full."), reveal_path: () => null });
    await expect(platform.exportSelection({ start: 0, end: 10 }, null)).rejects.toBe("The disk is full.");
    expect(fake.callsOf("reveal_path")).toEqual([]);
  });
});

describe("importFromLibrary", () => {
  const library: Record<string, { assets: unknown[]; next_cursor: string | null }> = {
    first: { assets: [{ id: "a1", name: "intro.mp4" }], next_cursor: "p2" },
    p2: { assets: [{ id: "a2", name: "outro.mp4" }], next_cursor: null },
  };
  const answers = {
    list_account_media: ({ cursor }: Record<string, unknown>) => library[(cursor as string | null) ?? "first"],
    import_account_media: ({ asset, name }: Record<string, unknown>) => ({
      id: asset,
      kind: "video",
      name,
      path: `/m/${String(name)}`,
      peaks: [],
      beats_ms: [],
    }),
  };

  it("finds an entry beyond the first page", async () => {
    const { fake, platform } = platformWith(answers);
    const media = await platform.importFromLibrary("a2");
    expect(media).toMatchObject({ id: "a2", name: "outro.mp4", url: "/asset/%2Fm%2Foutro.mp4" });
    expect(fake.callsOf("import_account_media")).toEqual([{ project: ID, asset: "a2", name: "outro.mp4" }]);
  });

  it("says the file is gone when no page holds it", async () => {
    const { fake, platform } = platformWith(answers);
    await expect(platform.importFromLibrary("a9")).rejects.toThrow("That file is no longer in your library.");
    expect(fake.callsOf("list_account_media")).toHaveLength(2);
  });
});

describe("checkLink", () => {
  it.each([
    ["found", () => ({ title: "T" }), { outcome: "found", listing: { title: "T" } }],
    ["unreachable", refuse("The DNS lookup failed."), { outcome: "unreachable", because: "Couldn't check this link right now." }],
    ["refused", refuse("That site is not supported."), { outcome: "unusable", because: "That site is not supported." }],
  ])("answers a link that is %s", async (_label, answer, outcome) => {
    const { platform } = platformWith({ inspect_link: answer });
    await expect(platform.checkLink("https://example.com/v")).resolves.toEqual(outcome);
  });
});

it("offers no account members without account sync and says You for the author", () => {
  const { platform } = platformWith({}, { accountName: "Sam" });
  expect(platform.authorName).toBe("You");
  for (const member of ["suggest", "keyWords", "sounds", "sharing"]) expect(member in platform).toBe(false);
  expect(Object.keys(platform.subtitles)).toEqual(["save"]);
});
