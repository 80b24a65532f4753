import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { clip } from "@/test/records";
import {
  clipsMatching,
  detailLine,
  durationBadge,
  importEachFile,
  itemFromClip,
  itemFromEntry,
  type MediaItem,
} from "./media-items";

const PROJECT = { id: "p1", name: "Talk", created_at_ms: Date.UTC(2024, 0, 2) };

describe("shown items", () => {
  it("come from a library entry as the wrapper adapted it", () => {
    expect(
      itemFromEntry({
        id: "e1",
        kind: "audio",
        name: "final mix.wav",
        sizeBytes: 2048,
        durationMs: 1500,
        created_at: "2024-01-02T00:00:00.000Z",
        favorited: true,
      }),
    ).toEqual({
      id: "e1",
      source: "upload",
      kind: "audio",
      name: "final mix.wav",
      bytes: 2048,
      duration: 1500,
      created: "2024-01-02T00:00:00.000Z",
      favourite: true,
      thumbnailUrl: null,
      sheet: null,
      url: null,
      project: null,
    });
    const bare = itemFromEntry({ id: "e2", kind: "sticker", name: "x", sizeBytes: null, durationMs: null, created_at: null });
    expect([bare.kind, bare.bytes, bare.duration, bare.favourite]).toEqual(["video", 0, null, false]);
  });

  it("carry the sheet the engine made at import, when it is whole", () => {
    const made = { thumbnails_path: "/m/a/thumbnails.jpg", thumbnail_columns: 10, thumbnail_rows: 1 };
    const cases: { given: Record<string, unknown>; sheet: { columns: number; rows: number } | null }[] = [
      { given: made, sheet: { columns: 10, rows: 1 } },
      { given: { ...made, thumbnails_path: null }, sheet: null },
      { given: { ...made, thumbnail_columns: 0 }, sheet: null },
      { given: { ...made, thumbnail_rows: 2.5 }, sheet: null },
      { given: { ...made, thumbnail_columns: "10" }, sheet: null },
    ];
    for (const { given, sheet } of cases) {
      const item = itemFromEntry({ id: "e3", kind: "video", name: "old camera.avi", ...given });
      expect(item.sheet, JSON.stringify(given)).toEqual(sheet);
    }
  });

  it("come from a clip, named, timed and versioned by its render and edit", () => {
    installFakeBridge({});
    const cases: {
      given: Parameters<typeof clip>[0];
      id: string;
      name: string;
      created: string;
      url: string;
      thumbnail: string | null;
    }[] = [
      {
        given: {
          rank: 3,
          aspect_ratio: "9:16",
          title: null,
          start_ms: 1000,
          end_ms: 31_000,
          path: "/c/3.mp4",
          cover_path: "/c/3.jpg",
          rendered_at_ms: Date.UTC(2024, 0, 3),
          edited_at_ms: 7,
        },
        id: "p1-3-9:16",
        name: "Clip 3",
        created: "2024-01-03T00:00:00.000Z",
        url: `/asset/${encodeURIComponent("/c/3.mp4")}?v=${Date.UTC(2024, 0, 3)}-7`,
        thumbnail: `/asset/${encodeURIComponent("/c/3.jpg")}?v=${Date.UTC(2024, 0, 3)}-7`,
      },
      {
        given: {
          rank: 1,
          aspect_ratio: "1:1",
          title: "The hook",
          start_ms: 0,
          end_ms: 5000,
          path: "/c/1.mp4",
          cover_path: "",
          rendered_at_ms: null,
          edited_at_ms: null,
        },
        id: "p1-1-1:1",
        name: "The hook",
        created: "2024-01-02T00:00:00.000Z",
        url: `/asset/${encodeURIComponent("/c/1.mp4")}?v=0-0`,
        thumbnail: null,
      },
    ];
    for (const c of cases) {
      const item = itemFromClip(PROJECT, clip(c.given));
      expect([item.id, item.name, item.created, item.url, item.thumbnailUrl]).toEqual([
        c.id,
        c.name,
        c.created,
        c.url,
        c.thumbnail,
      ]);
      expect([item.source, item.kind, item.bytes, item.favourite, item.project]).toEqual([
        "clip",
        "video",
        0,
        false,
        { id: "p1", name: "Talk" },
      ]);
    }
    expect(itemFromClip(PROJECT, clip(cases[0].given)).duration).toBe(30_000);
    expect(itemFromClip(PROJECT, clip({ ...cases[0].given, removed_ms: 3_500 })).duration).toBe(26_500);
    expect(itemFromClip(PROJECT, clip({ ...cases[0].given, removed_ms: 3_500, played_ms: 24_500 })).duration).toBe(24_500);
  });

  it("of a project are filtered by the trimmed query in any case", () => {
    const named = (name: string) => ({ name }) as MediaItem;
    const items = [named("The Hook"), named("Clip 2"), named("hooked")];
    expect(clipsMatching(items, "  HOOK ").map((item) => item.name)).toEqual(["The Hook", "hooked"]);
    expect(clipsMatching(items, "   ")).toEqual(items);
  });
});

describe("item texts", () => {
  it("join the moment it was made in the reader's locale, the size and, in a row, the project", () => {
    const item = (more: Partial<MediaItem>) => ({ created: null, bytes: 0, project: null, ...more }) as MediaItem;
    const made = "2024-01-02T13:40:00.000Z";
    const local = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" }).format(new Date(made));
    expect(local).not.toContain("T13:40");
    const cases: [MediaItem, boolean, string][] = [
      [item({ created: made, bytes: 1536 }), false, `${local} · 1.5 KB`],
      [item({ created: made, bytes: 0 }), false, local],
      [item({ bytes: 512 }), false, "512 B"],
      [item({ created: "c", project: { id: "p", name: "Talk" } }), true, "c · Talk"],
      [item({ created: "c", project: { id: "p", name: "Talk" } }), false, "c"],
      [item({}), false, ""],
    ];
    for (const [given, withProject, line] of cases) expect(detailLine(given, withProject)).toBe(line);
  });

  it("show a duration badge only above 0", () => {
    const cases: [number | null, string | null][] = [
      [null, null],
      [0, null],
      [20_000, "0:20"],
      [61_000, "1:01"],
      [3_725_000, "1:02:05"],
    ];
    for (const [duration, badge] of cases) expect(durationBadge(duration)).toBe(badge);
  });
});

describe("a multi-file import", () => {
  const REFUSED = "The file is not a picture, a video or a sound QueskCut can read.";
  const THREE = ["/home/u/talk.mp4", "/home/u/notes.mp4", "/home/u/intro.wav"];
  it.each([
    { name: "imports every file", chosen: THREE, refuse: [] as string[], says: null },
    {
      name: "imports the others and names the file left and why",
      chosen: THREE,
      refuse: ["/home/u/notes.mp4"],
      says: `2 of 3 files imported. Not imported: \u201cnotes.mp4\u201d: ${REFUSED}`,
    },
    { name: "says only why of a lone file", chosen: ["/home/u/notes.mp4"], refuse: ["/home/u/notes.mp4"], says: REFUSED },
  ])("$name", async ({ chosen, refuse, says }) => {
    const imported: string[] = [];
    installFakeBridge({
      offline_import_library: ({ path }) => {
        if (refuse.includes(path as string)) throw new Error(REFUSED);
        imported.push(path as string);
        return { id: path };
      },
    });
    expect(await importEachFile(chosen)).toBe(says);
    expect(imported).toEqual(chosen.filter((path) => !refuse.includes(path)));
  });
});
