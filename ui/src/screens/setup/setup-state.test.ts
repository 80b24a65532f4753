import { describe, expect, it } from "vitest";
import type { DownloadProgress } from "@/lib/bridge/types";
import { SETUP_MODELS as MODELS, readinessReport as report } from "@/test/records";
import { type StepState, stepBar, stepDisabled, stepIcon, stepLabel, stepStatusLine, updateNote } from "./setup-state";

const GB = 1024 ** 3;

const WHISPER_FAILS = {
  name: "large-v3",
  role: "speech",
  present: true,
  loads: false,
  in_use: false,
  fault: "it is not a ggml model file",
};

const progress = (model: string, bytes: number, total: number | null): DownloadProgress => ({ bytes, model, total });

const state = (changes: Partial<StepState>): StepState => ({
  status: null,
  failed: false,
  running: null,
  progress: null,
  ...changes,
});

describe("the install step", () => {
  it.each<[string, Partial<StepState>, string, string, boolean]>([
    [
      "installing wins over everything",
      { running: "offline_install_models", failed: true, status: report(true) },
      "Downloading components…",
      "loader",
      true,
    ],
    ["a failed check offers another", { failed: true, status: report(true) }, "Check components again", "check", true],
    [
      "a failed check while checking again",
      { failed: true, running: "offline_setup_status" },
      "Checking components…",
      "loader",
      true,
    ],
    ["ready", { status: report(true) }, "Components verified", "check", true],
    [
      "ready, with a model that does not load",
      { status: report(true, { model_use: [WHISPER_FAILS] }) },
      "Some components do not load",
      "check",
      true,
    ],
    ["not ready", { status: report(false) }, "Install components", "download", false],
    [
      "not ready while an update runs",
      { status: report(false), running: "offline_update" },
      "Install components",
      "download",
      true,
    ],
    ["nothing known yet", {}, "Checking components…", "loader", true],
  ])("%s", (_case, changes, label, icon, disabled) => {
    const step = state(changes);
    expect(stepLabel(step)).toBe(label);
    expect(stepIcon(step)).toBe(icon);
    expect(stepDisabled(step)).toBe(disabled);
  });

  it("offers the check again, enabled, after a failed first query", () => {
    expect(stepDisabled(state({ failed: true }))).toBe(false);
  });

  it.each<[string, Partial<StepState>, { label: string; fraction: number | null } | null]>([
    [
      "a quarter of the first of four",
      { running: "offline_install_models", status: report(false), progress: progress(MODELS[0], 25, 100) },
      { label: "Downloading components", fraction: 0.0625 },
    ],
    [
      "the last of four begun, as its line says 4 of 4",
      { running: "offline_install_models", status: report(false), progress: progress(MODELS[3], 12, 100) },
      { label: "Downloading components", fraction: 0.78 },
    ],
    [
      "a model the report does not list",
      { running: "offline_install_models", status: report(false), progress: progress("stray", 25, 100) },
      { label: "Downloading components", fraction: null },
    ],
    [
      "no total",
      { running: "offline_install_models", status: report(false), progress: progress(MODELS[0], 25, null) },
      { label: "Downloading components", fraction: null },
    ],
    [
      "a zero total",
      { running: "offline_install_models", status: report(false), progress: progress(MODELS[0], 0, 0) },
      { label: "Downloading components", fraction: null },
    ],
    [
      "the first of four verifying",
      { running: "offline_install_models", status: report(false), progress: progress(MODELS[0], 100, 100) },
      { label: "Downloading components", fraction: 0.25 },
    ],
    [
      "no event yet",
      { running: "offline_install_models", status: report(false) },
      { label: "Downloading components", fraction: null },
    ],
    [
      "checking",
      { running: "offline_setup_status", progress: progress(MODELS[0], 25, 100) },
      { label: "Checking components", fraction: null },
    ],
    ["idle and ready", { status: report(true) }, null],
  ])("draws the bar: %s", (_case, changes, bar) => {
    expect(stepBar(state(changes))).toEqual(bar);
  });

  it.each<[string, DownloadProgress | null, string | null]>([
    ["the second model part-way", progress(MODELS[1], 1.5 * GB, 2.9 * GB), "Downloading 2 of 4 · 1.5 GB of 2.9 GB"],
    ["its bytes at the total", progress(MODELS[3], 2048, 2048), "Verifying 4 of 4 · 2.0 KB of 2.0 KB"],
    ["no total announced", progress(MODELS[0], 1536, null), "Downloading 1 of 4 · 1.5 KB"],
    ["no event yet", null, null],
  ])("says where the download stands: %s", (_case, event, line) => {
    expect(stepStatusLine(state({ running: "offline_install_models", status: report(false), progress: event }))).toBe(line);
  });

  it("says nothing of progress once the installation ended", () => {
    expect(stepStatusLine(state({ status: report(false), progress: progress(MODELS[1], 5, 10) }))).toBeNull();
  });
});

describe("the update row's note", () => {
  it.each([
    [
      { available: true, installed: true, version: "1.0.5", package: "/data/updates/queskcut_1.0.5_amd64.deb" },
      "Version 1.0.5 is downloaded and verified. Install /data/updates/queskcut_1.0.5_amd64.deb with your package manager, then restart QueskCut.",
    ],
    [{ available: true, installed: true, version: "1.0.5" }, "Version 1.0.5 installed. Restart QueskCut to use the update."],
    [{ available: true, installed: false, version: "1.0.5" }, "Version 1.0.5 is available."],
    [{ available: false }, "Your installed version is up to date."],
    [{ available: false, set_up: false }, "Updates are not set up in this build of QueskCut."],
  ])("%j", (answer, note) => {
    expect(updateNote(answer)).toBe(note);
  });
});
