import { describe, expect, it } from "vitest";
import type { JobState, JobSummary } from "@/lib/bridge/types";
import { jobSummary } from "@/test/records";
import { isFinal, jobProgress, requestedClips, stateLabel, statePhase, stateTone } from "./job-display";

describe("a state on screen", () => {
  it.each([
    ["fetching", "Fetching", "progress", "fetch", false],
    ["queued", "Queued", "neutral", "analyze", false],
    ["validating", "Validating", "progress", "analyze", false],
    ["normalizing", "Normalising", "progress", "analyze", false],
    ["analyzing_audio", "Analysing audio", "progress", "analyze", false],
    ["analyzing_video", "Analysing video", "progress", "analyze", false],
    ["transcribing", "Transcribing", "progress", "analyze", false],
    ["tracking_faces", "Tracking faces", "progress", "analyze", false],
    ["selecting_clips", "Choosing clips", "progress", "generate", false],
    ["rendering", "Rendering", "progress", "finalize", false],
    ["completed", "Completed", "success", null, true],
    ["failed", "Failed", "destructive", null, true],
    ["cancelled", "Stopped", "neutral", null, true],
    ["reading_minds", "reading minds", "progress", null, false],
    ["toString", "toString", "progress", null, false],
  ])("%s is labelled %s", (state, label, tone, phase, final) => {
    expect([stateLabel(state), stateTone(state), statePhase(state), isFinal(state)]).toEqual([label, tone, phase, final]);
  });
});

const NOW = 1_000_000_000;

const job = (state: JobState, more: Partial<JobSummary> = {}) => jobSummary({ state, ...more });

// A link project whose download started a minute ago.
const fetchingFor60s = (more: Partial<JobSummary> = {}) => job("queued", { fetch_started_at_ms: NOW - 60_000, ...more });
const fetchedIn60s = (state: JobState, more: Partial<JobSummary> = {}) =>
  job(state, { fetch_started_at_ms: NOW - 200_000, fetch_ms: 60_000, ...more });

describe("the job's progress", () => {
  it.each<[string, JobSummary, number | null | undefined, number | null | undefined, number | null]>([
    ["a completed job is full", job("completed", { progress: 0.3 }), null, null, 1],
    ["a failed job is empty", job("failed", { progress: 0.8 }), null, 0.8, 0],
    ["a stopped job is empty", job("cancelled"), null, null, 0],
    ["a queued job has none", job("queued"), null, 0.4, null],
    ["the live fraction wins over the stored one", job("transcribing", { progress: 0.2 }), null, 0.45, 0.45],
    ["the stored fraction stands in for the live one", job("transcribing", { progress: 0.2 }), null, null, 0.2],
    ["without a stored fraction the stage counts: transcribing", job("transcribing"), null, null, 0.5],
    ["without a stored fraction the stage counts: validating", job("validating"), null, null, 0],
    ["without a stored fraction the stage counts: rendering", job("rendering"), null, null, 7 / 8],
    ["a download begun with no fraction yet is unknown", fetchingFor60s(), null, null, null],
    ["a download at a half with no run time expected", fetchingFor60s(), 0.5, null, 0.125],
    ["a download at a half of a 360 s run", fetchingFor60s({ expected_run_ms: 360_000 }), 0.5, null, 60 / (120 + 360)],
    ["a download that has not moved", fetchingFor60s({ expected_run_ms: 360_000 }), 0, null, 0],
    ["a download fraction beyond the end is held at the end", fetchingFor60s(), 1.4, null, 0.25],
    ["an expected run time of 0 counts as none", fetchingFor60s({ expected_run_ms: 0 }), 0.5, null, 0.125],
    ["a finished download and half the run, no run time expected", fetchedIn60s("transcribing"), null, 0.5, 0.625],
    ["a finished download of 60 s before a 180 s run", fetchedIn60s("rendering", { expected_run_ms: 180_000 }), null, 0.5, 0.625],
    ["a finished download and a queued run", fetchedIn60s("queued"), null, 0.9, 0.25],
  ])("%s", (_case, summary, download, run, expected) => {
    const progress = jobProgress(summary, download, run, NOW);
    if (expected === null) expect(progress).toBeNull();
    else expect(progress).toBeCloseTo(expected, 10);
  });
});

describe("the clips asked for", () => {
  const options = { clip_ranges: [], combine_clip_ranges: false, clip_length: "auto", clip_count: 5 };
  const ranges = [
    { start_ms: 0, end_ms: 5_000 },
    { start_ms: 9_000, end_ms: 20_000 },
    { start_ms: 30_000, end_ms: 40_000 },
  ];
  it.each([
    ["the number chosen", options, 5],
    ["one for the whole video", { ...options, clip_length: "full" }, 1],
    ["one per named range", { ...options, clip_ranges: ranges, clip_length: "full" }, 3],
    ["one for joined ranges", { ...options, clip_ranges: ranges, combine_clip_ranges: true }, 1],
  ])("%s", (_case, given, count) => expect(requestedClips(given)).toBe(count));
});
