// The records the page reads: the native ones come from the contract the
// program writes; the rest are events and answers of parts not built yet,
// described here as the page expects them.
import type { JobState } from "./contract.gen";

export type {
  Capabilities,
  Clip,
  ClipHit,
  ClipRange,
  ClipVerdict,
  DownloadSettings,
  EmptyResultReason,
  JobOptions,
  JobState,
  JobSummary,
  LibraryDigest,
  LibrarySearch,
  Probed,
  Project,
  ProjectPage as ProjectsPage,
  ProjectQuery,
  ProjectRow,
  ProjectTab,
  QueueStatus,
  RecoveryPoint,
  Settings,
} from "./contract.gen";
export { JobStateNames as JOB_STATES } from "./contract.gen";

export interface ClipContribution {
  signal: string;
  score: number;
}

export interface JobProgress {
  project_id: string;
  state: JobState;
  progress: number | null;
  provisional: boolean;
}

export interface JobPreview {
  project_id: string;
  rank: number;
  path: string;
}

export interface JobDownload {
  project_id: string;
  downloaded: number;
  total: number | null;
  fraction: number | null;
}

export interface UpdateStatus {
  available: boolean;
  version: string | null;
  notes: string | null;
  installed: boolean;
}

export const PROFILES = ["eco", "balanced", "performance", "custom"] as const;

export interface SetupStatus {
  ready: boolean;
  cpu: string;
  logical_cpus: number;
  memory_bytes: number;
  platform: string;
  architecture: string;
  graphics: string[];
  free_disk_bytes: number | null;
  encoders: string[];
  acceleration: string[];
}

export interface TemplatePage {
  assets: { id: string; name: string; description?: string | null }[];
}

/** A JSON object whose members the front end passes on without reading them all. */
export type JsonObject = Record<string, unknown>;
