// How long a clip plays, wherever its length is shown.
import type { Clip } from "@/lib/bridge/types";

/**
 * The length its last edit gave it, speed changes included; a clip not edited
 * since that was kept plays for its span less what was cut out of it.
 */
export const playedMs = (clip: Pick<Clip, "start_ms" | "end_ms" | "removed_ms" | "played_ms">) =>
  clip.played_ms ?? Math.max(0, clip.end_ms - clip.start_ms - clip.removed_ms);
