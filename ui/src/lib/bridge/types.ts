// The records the page reads: the native ones, and the payloads of the events
// the program sends, come from the contract the program writes; the rest are
// answers of parts not built yet, described here as the page expects them.

export type {
  Capabilities,
  Clip,
  ClipHit,
  ClipRange,
  ClipVerdict,
  DownloadSettings,
  EmptyResultReason,
  JobDownload,
  JobOptions,
  JobPreview,
  JobProgress,
  JobState,
  JobSummary,
  LibraryDigest,
  LibrarySearch,
  LinkInfo,
  PageEvents,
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
