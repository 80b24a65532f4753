// The records the page reads: the native ones, and the payloads of the events
// the program sends, come from the contract the program writes; the rest are
// answers of parts not built yet, described here as the page expects them.

export type {
  AccountStatus,
  Capabilities,
  Clip,
  ClipHit,
  DownloadProgress,
  ClipRange,
  ClipVerdict,
  DownloadSettings,
  EmptyResultReason,
  FewerClips,
  JobDownload,
  JobOptions,
  JobPreview,
  JobProgress,
  JobSilent,
  JobState,
  JobSummary,
  LibraryDigest,
  LibrarySearch,
  LinkInfo,
  ModelFallback,
  ModelUse,
  PageEvents,
  Probed,
  Project,
  ProjectPage as ProjectsPage,
  ProjectQuery,
  ProjectRow,
  ProjectTab,
  QueueStatus,
  ReadinessReport,
  RecoveryPoint,
  Settings,
  SignInPrompt,
  SyncReport,
} from "./contract.gen";
export type { Exported, ExportProgress, ExportSettings, OutputRun, StoppedExport } from "./contract.gen";
export { JobOptionsMembers as JOB_OPTION_MEMBERS, JobStateNames as JOB_STATES } from "./contract.gen";

export interface ClipContribution {
  signal: string;
  score: number;
}

export interface UpdateStatus {
  available: boolean;
  version?: string | null;
  notes?: string | null;
  installed?: boolean;
  /** Where a verified package was kept for the package manager. */
  package?: string | null;
  /** False in a build with no update service: nothing is checked or installed. */
  set_up?: boolean;
}

export const PROFILES = ["eco", "balanced", "performance", "custom"] as const;

export interface TemplatePage {
  assets: ({ id: string; name: string; description?: string | null } & JsonObject)[];
  next_cursor?: string | null;
  /** Templates per gallery tab, after the search and before the category. */
  counts?: Record<string, number>;
}

/** A JSON object whose members the front end passes on without reading them all. */
export type JsonObject = Record<string, unknown>;
