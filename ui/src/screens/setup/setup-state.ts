// What the setup screen's install step shows, from the last report, the
// action running and the last progress event.
import { formatBytes } from "@/lib/format";
import type { DownloadProgress, ReadinessReport } from "@/lib/bridge/types";
import { modelUseRows } from "./model-use";

export type SetupAction = "offline_setup_status" | "offline_install_models" | "offline_update";

export interface StepState {
  status: ReadinessReport | null;
  failed: boolean;
  running: SetupAction | null;
  progress: DownloadProgress | null;
}

export const SOME_DO_NOT_LOAD = "Some components do not load";

export function stepLabel({ status, failed, running }: StepState): string {
  if (running === "offline_install_models") return "Downloading components…";
  if (failed && !running) return "Check components again";
  // Verified files that the engine cannot load are not what "verified" leads one to expect.
  if (status?.ready)
    return modelUseRows(status.model_use).some((row) => row.installAgain) ? SOME_DO_NOT_LOAD : "Components verified";
  if (status) return "Install components";
  return "Checking components…";
}

export type StepIcon = "loader" | "check" | "download";

/** The loader while installing, while checking, and until a report or a failure arrives. */
export function stepIcon({ status, failed, running }: StepState): StepIcon {
  if (running === "offline_install_models" || running === "offline_setup_status" || (!status && !failed)) {
    return "loader";
  }
  return status?.ready ? "check" : "download";
}

export function stepDisabled({ status, failed, running }: StepState): boolean {
  return running !== null || (!status && !failed) || status?.ready === true;
}

export interface Bar {
  label: string;
  /** Null: the bar sweeps, saying only that work goes on. */
  fraction: number | null;
}

/** Where the download stands: the model's place among all of them, counted from 1, and whether it is being verified. */
function downloadPlace({ status, running, progress }: StepState) {
  if (running !== "offline_install_models" || !progress || !status || status.models.length === 0) return null;
  const verifying = progress.total != null && progress.bytes >= progress.total;
  return { position: status.models.indexOf(progress.model) + 1, count: status.models.length, verifying };
}

/** The bar under the step while its loader shows; none otherwise. It fills over all the models, as the line counts them. */
export function stepBar(state: StepState): Bar | null {
  if (stepIcon(state) !== "loader") return null;
  const installing = state.running === "offline_install_models";
  const label = installing ? "Downloading components" : "Checking components";
  const place = downloadPlace(state);
  const progress = state.progress;
  if (!place || place.position === 0 || !progress?.total) return { label, fraction: null };
  const done = place.verifying ? 1 : Math.min(1, Math.max(0, progress.bytes / progress.total));
  return { label, fraction: (place.position - 1 + done) / place.count };
}

/** "Downloading 2 of 4 · 1.5 GB of 2.9 GB", or "Verifying …" once the bytes reach the total. */
export function stepStatusLine(state: StepState): string | null {
  const place = downloadPlace(state);
  const progress = state.progress;
  if (!place || !progress) return null;
  const sizes =
    progress.total != null ? `${formatBytes(progress.bytes)} of ${formatBytes(progress.total)}` : formatBytes(progress.bytes);
  return `${place.verifying ? "Verifying" : "Downloading"} ${place.position} of ${place.count} · ${sizes}`;
}

export const UPDATES_NOT_SET_UP = "Updates are not set up in this build of QueskCut.";

export interface UpdateAnswer {
  available: boolean;
  set_up?: boolean;
  installed?: boolean;
  version?: string | null;
  package?: string | null;
}

/** The note under the update row after an answer. */
export function updateNote(answer: UpdateAnswer): string {
  if (answer.set_up === false) return UPDATES_NOT_SET_UP;
  if (answer.installed && answer.version) {
    return answer.package
      ? `Version ${answer.version} is downloaded and verified. Install ${answer.package} with your package manager, then restart QueskCut.`
      : `Version ${answer.version} installed. Restart QueskCut to use the update.`;
  }
  if (answer.available && answer.version) return `Version ${answer.version} is available.`;
  return "Your installed version is up to date.";
}
