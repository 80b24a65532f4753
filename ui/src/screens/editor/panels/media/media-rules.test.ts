import { describe, expect, it } from "vitest";
import type { EditorMedia } from "../../host/media";
import { compileChange } from "../../model/change";
import type { MediaEntry } from "../../model/document";
import { makeDocument, mediaEntry, overlay } from "../../model/document-fixture";
import { isArriving, layOver, libraryDetail, type Medium, mediaRows, placeAtEnd, relink } from "./media-rules";

// The fixture's clip is a plain 30 s cut of the recording.
const CLIP_MS = 30_000;

const medium = (kind: string, path: string, durationMs: number | null): Medium => ({
  id: path,
  kind,
  name: path.split("/").pop()!,
  path,
  url: `asset://localhost${path}`,
  durationMs,
});

describe("placing a medium at the end of the timeline", () => {
  it.each([
    ["a new video for its length, its path added", [], medium("video", "/m/b.mp4", 6000), ["/m/b.mp4"], 0, 6000],
    [
      "a video the clip already uses keeps its index",
      ["/m/a.mp4", "/m/b.mp4"],
      medium("video", "/m/b.mp4", 6000),
      ["/m/a.mp4", "/m/b.mp4"],
      1,
      6000,
    ],
    ["a video of unknown length for 4 s", ["/m/a.mp4"], medium("video", "/m/c.mp4", null), ["/m/a.mp4", "/m/c.mp4"], 1, 4000],
    ["a still for 4 s, whatever its probe said", [], medium("image", "/m/p.png", 40), ["/m/p.png"], 0, 4000],
  ])("%s", (_label, paths, placed, wantedPaths, index, length) => {
    const view = makeDocument({ media: paths.map((path, i) => mediaEntry(path, i)) });
    const change = compileChange(placeAtEnd(view, placed), view)!;
    expect(change.describing).toBe("adding a clip");
    expect(change.forward.media).toEqual(wantedPaths);
    expect(change.forward.sequence).toEqual([
      expect.objectContaining({ media: null, source_start_ms: 10_000, source_end_ms: 40_000 }),
      {
        media: index,
        source_start_ms: 0,
        source_end_ms: length,
        audio: { kind: "linked" },
        transition: null,
        framing: { kind: "auto" },
      },
    ]);
    expect(change.backward.media).toEqual(paths);
  });
});

describe("laying a medium over the clip at the playhead", () => {
  it.each([
    ["a still in the corner for 4 s", medium("image", "/m/p.png", null), 2000, { start: 2000, end: 6000 }],
    ["a still at the very end keeps 500 ms", medium("image", "/m/p.png", null), CLIP_MS, { start: 29_500, end: 30_000 }],
    ["a video for its length", medium("video", "/m/b.mp4", 2500), 1000, { start: 1000, end: 3500 }],
    ["a video cut at the clip's end", medium("video", "/m/b.mp4", 9000), 28_000, { start: 28_000, end: 30_000 }],
    ["a video at the very end keeps 500 ms", medium("video", "/m/b.mp4", 9000), CLIP_MS, { start: 29_500, end: 30_000 }],
  ])("%s", (_label, laid, playhead, range) => {
    const { edit, overlay: added } = layOver([overlay(0)], laid, playhead, CLIP_MS);
    expect(added.range).toEqual(range);
    expect(edit).toEqual({ kind: "overlays", overlays: [overlay(0), added], describing: "laying it over the clip" });
  });

  it("puts a still in the top right corner and a video over the whole frame", () => {
    const still = layOver([], medium("image", "/m/p.png", null), 0, CLIP_MS).overlay;
    const video = layOver([still], medium("video", "/m/b.mp4", 2000), 0, CLIP_MS).overlay;
    expect(still).toMatchObject({
      id: "overlay-0",
      kind: "image",
      placement: "corner",
      corner: "top_right",
      scale: 0.16,
      area: null,
    });
    expect(video).toMatchObject({ id: "overlay-1", kind: "video", placement: "fill", corner: null, scale: null, framing: null });
    expect([still.path, video.url]).toEqual(["/m/p.png", "asset://localhost/m/b.mp4"]);
  });
});

describe("relinking a missing file", () => {
  it("replaces only its path and leaves the pieces as they are", () => {
    const view = makeDocument({ media: [mediaEntry("/m/a.mp4", 0), mediaEntry("/m/gone.mp4", 1)] });
    const change = compileChange(relink(view, 1, "/m/found.mp4"), view)!;
    expect(change.forward).toEqual({ media: ["/m/a.mp4", "/m/found.mp4"] });
    expect(change.backward).toEqual({ media: ["/m/a.mp4", "/m/gone.mp4"] });
  });
});

describe("the rows of the Media panel", () => {
  const listedMedium = (kind: string, path: string) => ({ ...medium(kind, path, 1000), state: "ready" }) as EditorMedia;
  const entry = (path: string, members: Partial<MediaEntry>) => ({ ...mediaEntry(path), ...members });
  const missing = { state: "missing", failure: "This file is not where the project last saw it." } as const;

  it.each([
    ["nothing at all", [], [], [], []],
    [
      "pictures and videos as listed; sounds belong to the Audio panel",
      [listedMedium("image", "/p.png"), listedMedium("audio", "/s.wav"), listedMedium("video", "/v.mp4")],
      [],
      [],
      [
        ["/p.png", "ready", null],
        ["/v.mp4", "ready", null],
      ],
    ],
    [
      "a listed file the clip has lost is missing, with its place",
      [listedMedium("video", "/a.mp4"), listedMedium("video", "/v.mp4")],
      [entry("/v.mp4", missing)],
      [],
      [
        ["/a.mp4", "ready", null],
        ["/v.mp4", "missing", 0],
      ],
    ],
    [
      "the clip's files the list lacks, then the links being fetched",
      [listedMedium("video", "/a.mp4")],
      [entry("/a.mp4", {}), entry("/new.mp4", { state: "preparing" })],
      [{ url: "https://x.test/v", title: "V" }],
      [
        ["/a.mp4", "ready", 0],
        ["/new.mp4", "preparing", 1],
        ["https://x.test/v", "fetching", null],
      ],
    ],
  ] as const)("%s", (_label, listed, clip, fetching, wanted) => {
    const rows = mediaRows(listed, clip, fetching);
    expect(rows.map((row) => [row.key, row.state, row.clipIndex])).toEqual(wanted);
    // Only what is ready can be placed or laid over.
    expect(rows.filter((row) => row.medium !== null).map((row) => row.key)).toEqual(
      wanted.filter(([, state]) => state === "ready").map(([key]) => key),
    );
  });

  it.each([
    ["nothing arrives when everything is ready", mediaRows([listedMedium("video", "/a.mp4")], [], []), false],
    ["a missing file waits for the user, not the list", mediaRows([], [entry("/v.mp4", missing)], []), false],
    ["a file the clip just added is arriving", mediaRows([], [entry("/v.mp4", { state: "preparing" })], []), true],
    ["a link being fetched is arriving", mediaRows([], [], [{ url: "https://x.test/v", title: "V" }]), true],
  ])("%s", (_label, rows, arriving) => expect(isArriving(rows)).toBe(arriving));
});

describe("a library entry's detail line", () => {
  it.each([
    [
      "a short clip with every fact",
      { durationMs: 44_600, width: 1920, height: 1080, sizeBytes: 3 * 1024 * 1024 },
      "45s · 1920×1080 · 3.0 MB",
    ],
    ["a long clip in minutes and seconds", { durationMs: 125_000, width: null, height: null, sizeBytes: null }, "2m 5s"],
    ["a still without a length", { durationMs: null, width: 800, height: 600, sizeBytes: 512 }, "800×600 · 512 B"],
    ["nothing known", { durationMs: null, width: 800, height: null, sizeBytes: null }, ""],
  ])("%s", (_name, facts, detail) => {
    expect(libraryDetail(facts)).toBe(detail);
  });
});
