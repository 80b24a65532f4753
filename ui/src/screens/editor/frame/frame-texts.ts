// What the editor's header and banners say about the session's state.
import { NAMELESS_CHANGES } from "../model/change";
import { CHANGED_ELSEWHERE, type SaveState, type Snapshot } from "../session/store-types";

export const SAVE_TEXTS: Record<SaveState, string> = {
  saved: "Saved",
  unsaved: "Unsaved changes",
  saving: "Saving…",
  offline: "Offline — kept here",
  failed: "Save failed — retry",
  conflict: "Changed elsewhere",
  recovery: "Unsaved work found",
};

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** How long ago a time was: "a moment ago", then whole minutes, hours or days. */
export function howLongAgo(at: number, now: number): string {
  const passed = Math.max(0, now - at);
  if (passed < MINUTE) return "a moment ago";
  const [count, unit] =
    passed < HOUR ? [passed / MINUTE, "minute"] : passed < DAY ? [passed / HOUR, "hour"] : [passed / DAY, "day"];
  const whole = Math.round(count);
  return `${whole} ${unit}${whole === 1 ? "" : "s"} ago`;
}

export function recoveryText(recovered: { at: number; describing: string }, now: number): string {
  // A change with no name of its own reads "Changes made…", not "Changes to changes made…".
  const what = recovered.describing === NAMELESS_CHANGES ? "Changes" : `Changes to ${recovered.describing}`;
  return `${what} made ${howLongAgo(recovered.at, now)} never reached the engine. They were kept on this machine.`;
}

export function conflictText(snapshot: Pick<Snapshot, "failure" | "conflictOnMarkers">): string {
  const markers = snapshot.conflictOnMarkers
    ? " Markers are saved as one list, so whichever you keep, notes only the other side has are lost."
    : "";
  return `${snapshot.failure ?? CHANGED_ELSEWHERE} Your change has not been saved.${markers}`;
}

export const preparingText = (state: string) =>
  `Still ${state.replaceAll("_", " ")}. The recording plays now; the tools that write to a document open when there is one.`;

export const MADE_ELSEWHERE =
  "This clip was made on another machine, and its framing, captions and cuts are changed there — a clip is rendered from the recording it was cut out of, and that recording is not here. What it is called can be changed anywhere, and travels back on the next sync.";

export const OUT_OF_DATE =
  "The clip on disk is the one from before these changes. Everything is saved — press Render to make the file match.";

/** Why Render cannot run now, or null when it can. */
export function renderRefusal(snapshot: Pick<Snapshot, "busy" | "save" | "needsRender">): string | null {
  if (snapshot.busy === "rendering") return "This clip is already rendering.";
  if (snapshot.busy) return "Something is already running.";
  if (snapshot.save !== "saved") return "Wait for your changes to finish saving.";
  if (!snapshot.needsRender) return "The clip on disk is up to date.";
  return null;
}

/** Why undo or redo cannot run now, or null when it can. */
export function historyRefusal(snapshot: Pick<Snapshot, "busy">, possible: boolean, direction: "undo" | "redo") {
  if (snapshot.busy === "exporting") return "Waiting for the export.";
  return possible ? null : `Nothing to ${direction}.`;
}

export const historyLabel = (verb: "Undo" | "Redo", describing: string | null) => (describing ? `${verb} ${describing}` : verb);

/** The badge beside the title: the user's own video, or the clip's score. */
export function scoreBadge(document: Pick<Snapshot["document"], "origin" | "clip">): { text: string; strong: boolean } | null {
  if (document.origin === "manual_upload") return { text: "Your video", strong: false };
  if (!document.clip.scored) return null;
  return { text: document.clip.score.toFixed(2), strong: document.clip.score >= 0.7 };
}
