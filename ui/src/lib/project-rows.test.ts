import { beforeEach, describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { jobSummary, projectRow } from "@/test/records";
import { type Downloads, projectRowView, type ProjectRowView } from "./project-rows";
import type { JobSummary, ProjectRow } from "./bridge/types";

const NOW = 1_700_000_000_000;

beforeEach(() => {
  installFakeBridge();
});

const row = (job: Partial<JobSummary>, more: Partial<ProjectRow> = {}) =>
  projectRow({
    id: "p1",
    name: "Talk",
    created_at_ms: 17,
    preset: "podcast",
    job: jobSummary({ state: "completed", ...job }),
    ...more,
  });

const fromLink = (job: Partial<JobSummary>) =>
  row(
    { state: "queued", fetch_started_at_ms: NOW - 30_000, ...job },
    { source_site: "example.org", source_url: "https://example.org/v" },
  );

describe("a project row as the lists show it", () => {
  it.each<[string, ProjectRow, Downloads, Partial<ProjectRowView>]>([
    [
      "a finished project keeps its counts, duration and cover",
      row({ source_duration_ms: 95_000 }, { clips_count: 3, cover_path: "/library/p1/cover 1.jpg" }),
      {},
      {
        state: "completed",
        progress: 1,
        clips_count: 3,
        duration_ms: 95_000,
        cover_url: "/asset/%2Flibrary%2Fp1%2Fcover%201.jpg",
      },
    ],
    ["a source not probed yet has no duration", row({ source_duration_ms: 0 }), {}, { duration_ms: null, cover_url: null }],
    ["a failed project has no progress", row({ state: "failed", progress: 0.6 }), {}, { state: "failed", progress: 0 }],
    ["a queued project has none yet", row({ state: "queued" }), {}, { state: "queued", progress: 0 }],
    ["a running project shows its own progress", row({ state: "transcribing", progress: 0.4 }), {}, { progress: 0.4 }],
    [
      "a link being downloaded is fetching",
      fromLink({}),
      { p1: 0.5 },
      { state: "fetching", progress: 0.125, source_site: "example.org" },
    ],
    ["before the first download fraction", fromLink({}), { p1: null }, { state: "fetching", progress: 0 }],
    [
      "a finished download no longer fetches",
      fromLink({ state: "transcribing", fetch_ms: 30_000, progress: 0.5 }),
      {},
      { state: "transcribing", progress: 0.625 },
    ],
  ])("%s", (_case, given, downloads, expected) => {
    expect(projectRowView(given, downloads, NOW)).toMatchObject(expected);
  });

  it("answers exactly the members the lists read", () => {
    expect(projectRowView(row({}, { source_site: "example.org" }), {}, NOW)).toEqual({
      id: "p1",
      name: "Talk",
      clips_count: 0,
      state: "completed",
      progress: 1,
      created_at_ms: 17,
      preset: "podcast",
      source_site: "example.org",
      duration_ms: null,
      cover_url: null,
    });
  });
});
