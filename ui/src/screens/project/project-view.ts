// What the project page shows, worked out from the project and the live job inputs.
import { type DisplayState, type Phase, PHASES, statePhase } from "@/lib/job-display";
import { countWithNoun } from "@/lib/format";
import { toAssetUrl } from "@/lib/bridge/ipc";
import type {
  Clip,
  ClipContribution,
  EmptyResultReason,
  FewerClips,
  JobOptions,
  ModelFallback,
  Project,
} from "@/lib/bridge/types";
import { siteName as extractorName } from "@/screens/new-project/link-source";

// Hosts of the video sites whose names the page spells out, with the colour of
// each one's icon; each matches its subdomains too.
const SITES: { name: string; hosts: string[]; tint: string }[] = [
  { name: "YouTube", hosts: ["youtube.com", "youtu.be"], tint: "#ff0033" },
  { name: "TikTok", hosts: ["tiktok.com"], tint: "var(--foreground)" },
  { name: "Instagram", hosts: ["instagram.com"], tint: "#e1306c" },
  { name: "Twitch", hosts: ["twitch.tv"], tint: "#9146ff" },
  { name: "Facebook", hosts: ["facebook.com", "fb.watch"], tint: "#1877f2" },
  { name: "LinkedIn", hosts: ["linkedin.com"], tint: "#0a66c2" },
  { name: "Vimeo", hosts: ["vimeo.com"], tint: "#19b7ea" },
];

const knownSite = (site: string) => {
  const host = site.toLowerCase().replace(/^www\./, "");
  return SITES.find(({ hosts }) => hosts.some((name) => host === name || host.endsWith(`.${name}`))) ?? null;
};

export function siteName(site: string | null | undefined): string | null {
  if (!site) return null;
  // A link project keeps the downloader's name for its site, such as "Generic" for a direct link.
  return knownSite(site)?.name ?? extractorName(site);
}

/** The colour of a site's icon; null for a site not in the table, whose icon stays muted. */
export const siteTint = (site: string | null | undefined): string | null => (site ? (knownSite(site)?.tint ?? null) : null);

export const isLinkProject = (project: Project) => Boolean(project.source_url);

/** A link project whose downloaded video is not on disk (never fetched, or removed). */
export const isSourceGone = (project: Project) =>
  isLinkProject(project) && (!project.source_path || project.source_removed_at_ms != null);

/** A clip's file address, keyed by its render and edit times so a new render is not taken from the cache. */
export function clipAddress(clip: Clip, path: string): string {
  return `${toAssetUrl(path)}?v=${clip.rendered_at_ms ?? 0}-${clip.edited_at_ms ?? 0}`;
}

export function coverAddress(project: Project): string | null {
  if (project.poster_path) return toAssetUrl(project.poster_path);
  const clip = project.clips.find((candidate) => candidate.cover_path);
  return clip?.cover_path ? clipAddress(clip, clip.cover_path) : null;
}

/** One moment of the video: its shapes, in the order the run options list the aspect ratios. */
export interface Moment {
  rank: number;
  shapes: Clip[];
}

export function groupMoments(clips: readonly Clip[], aspectRatios: readonly string[]): Moment[] {
  const order = (clip: Clip) => {
    const at = aspectRatios.indexOf(clip.aspect_ratio);
    return at < 0 ? aspectRatios.length : at;
  };
  const byRank = new Map<number, Clip[]>();
  for (const clip of clips) byRank.set(clip.rank, [...(byRank.get(clip.rank) ?? []), clip]);
  return [...byRank.entries()]
    .sort(([a], [b]) => a - b)
    .map(([rank, shapes]) => ({ rank, shapes: shapes.toSorted((a, b) => order(a) - order(b)) }));
}

export const shapesPerMoment = (moments: readonly Moment[]) => Math.max(0, ...moments.map((moment) => moment.shapes.length));

export const clipLength = (clip: Clip) => Math.max(0, clip.end_ms - clip.start_ms);

export type MomentSort = "best" | "longest" | "order";

export const SORT_LABELS: Record<MomentSort, string> = {
  best: "Best moments",
  longest: "Longest first",
  order: "Clip order",
};

/** The sorts offered; ranges the user named have no "best" order. */
export const sortsFor = (named: boolean): MomentSort[] => (named ? ["order", "longest"] : ["best", "longest", "order"]);

export function sortMoments(moments: readonly Moment[], sort: MomentSort): Moment[] {
  const first = (moment: Moment) => moment.shapes[0];
  switch (sort) {
    case "best":
      return moments.toSorted((a, b) => a.rank - b.rank);
    case "longest":
      return moments.toSorted((a, b) => clipLength(first(b)) - clipLength(first(a)));
    case "order":
      return moments.toSorted((a, b) => first(a).start_ms - first(b).start_ms);
  }
}

/** How the clips were asked for: named ranges, and how many were joined into one. */
export function rangesOf(options: JobOptions | undefined): { named: boolean; joined: number | null } {
  const ranges = options?.clip_ranges.length ?? 0;
  const named = ranges > 0;
  return { named, joined: named && options?.combine_clip_ranges ? ranges : null };
}

export function momentsHeading(moments: number, shapes: number, named: boolean, joined: number | null): string {
  const order =
    joined !== null
      ? `, joined from ${countWithNoun(joined, "range")} in time order`
      : named
        ? ", in the order you named them"
        : ", best first";
  const heading = `${countWithNoun(moments, "clip")}${order}`;
  return shapes > 1 ? `${heading} · ${shapes} shapes each` : heading;
}

/** `accountCopy`: whether the edition keeps a copy in the user's account, which it then says. */
export function deleteQuestion(project: Project, accountCopy: boolean): string {
  const source = !isLinkProject(project)
    ? "Your own recording is left where it is."
    : isSourceGone(project)
      ? "Its downloaded video is already gone."
      : "The video it downloaded goes too.";
  const files = countWithNoun(project.clips.length, "clip file");
  return `Delete "${project.name}" and its ${files}? ${source}${accountCopy ? " Your account keeps its copy." : ""}`;
}

/** The line beside the header while the job is active, and the note under it. */
export function activeStatus(state: DisplayState, site: string | null): { title: string; note: string } {
  if (state === "fetching") {
    return { title: `Fetching from ${site ?? "the link"}…`, note: "Processing starts on its own once the video is here." };
  }
  if (state === "queued") {
    return { title: "Waiting for a worker…", note: "Processing starts as soon as a worker picks this run up." };
  }
  const phase = statePhase(state);
  const title =
    phase === "generate" ? "Choosing your clips…" : phase === "finalize" ? "Rendering your clips…" : "Finding the best moments…";
  return { title, note: "How long it takes depends on the length of the video." };
}

const SPOKEN: Partial<Record<DisplayState, string>> = {
  queued: "Queued for the next free worker. Nothing is lost while it waits.",
  validating: "Checking the video can be read…",
  normalizing: "Preparing the video for analysis…",
  analyzing_audio: "Listening for the loud, lively and quiet parts…",
  analyzing_video: "Analyzing scenes and what is on screen…",
  transcribing: "Transcribing what is said…",
  tracking_faces: "Following the people on screen…",
  selecting_clips: "Choosing the best moments and cutting clips…",
  rendering: "Framing, captioning and rendering each clip…",
};

export function spokenLine(state: DisplayState, site: string | null): string {
  if (state === "fetching") return `Fetching the video from ${site ?? "the link"}. Analysis starts on its own once it is here.`;
  return (Object.hasOwn(SPOKEN, state) && SPOKEN[state]) || "Working through the video…";
}

export type StepState = "done" | "current" | "upcoming";

/** What a screen reader hears after a step's label. */
export const STEP_SPOKEN: Record<StepState, string> = { done: ", done", current: ", in progress", upcoming: ", to come" };

/** The share of the circle drawn for a fraction: always a little, so that the start shows. */
export const circleShare = (fraction: number) => Math.max(0.03, Math.min(1, Math.max(0, fraction)));

const PHASE_LABELS: Record<Phase, string> = {
  // Nothing is uploaded: the recording is added from this computer.
  fetch: "Add video",
  analyze: "Analyze content",
  generate: "Generate clips",
  finalize: "Finalize",
};

export function phaseSteps(state: DisplayState, linked: boolean): { label: string; step: StepState }[] {
  const current = state === "completed" ? PHASES.length : PHASES.indexOf(statePhase(state) as Phase);
  return PHASES.map((phase, at) => ({
    label: phase === "fetch" && linked ? "Fetch video" : PHASE_LABELS[phase],
    step: current < 0 || at > current ? "upcoming" : at === current ? "current" : "done",
  }));
}

// The presets that score what is on screen, not only what is said.
const PICTURE_PRESETS: [string, string][] = [
  ["gaming", "Gaming"],
  ["music", "Music"],
  ["sports", "Sports"],
  ["film", "Film & Animation"],
  ["pets", "Pets & Animals"],
];

function listed(names: string[]): string {
  return names.length > 1 ? `${names.slice(0, -1).join(", ")} and ${names.at(-1)}` : names.join("");
}

/** Why a completed run gave no clips. */
export function emptyExplanation(reason: EmptyResultReason | null | undefined, preset: string): { title: string; text: string } {
  switch (reason) {
    case "no_speech": {
      const pictureRun = PICTURE_PRESETS.some(([value]) => value === preset);
      return {
        title: "Nobody speaks in this recording.",
        text:
          "It was judged on what was said, so a recording of music, effects or gameplay with no commentary gave it nothing to work from. " +
          `The ${listed(PICTURE_PRESETS.map(([, label]) => label))} presets score what is on screen as well — how much is happening, how sharp it is, who is in frame — and find clips in footage nobody narrates. ` +
          (pictureRun
            ? "This run came from before they did. Add this video again to have it looked at that way."
            : "Add this video again under whichever of those fits it to try."),
      };
    }
    case "untranscribed":
      return {
        title: "Nothing in the picture or the sound stood out.",
        text: "This run was made with transcription off, so it could only go on what was on screen and how it sounded. Add this video again with transcription on, or name the clip times yourself.",
      };
    case "nothing_on_screen":
      return {
        title: "Nothing on screen carried a clip.",
        text: `Nobody speaks in this recording, and the ${preset} preset scored the picture instead: no stretch of it was busy or sharp enough to stand on its own. Asking for more clips, or a different length, may find something.`,
      };
    default:
      return {
        title: "Nothing here scored well enough to cut.",
        text: "There is speech, but no stretch of it made a clip worth posting. A different preset, or asking for more clips, may find something.",
      };
  }
}

/** The parts of a clip's explanation the card shows. */
export function explanationOf(clip: Clip): {
  warnings: string[];
  contributions: ClipContribution[];
  recogniser: string | null;
} {
  const explanation = clip.explanation;
  if (typeof explanation !== "object" || explanation === null) return { warnings: [], contributions: [], recogniser: null };
  const { warnings, contributions, recogniser } = explanation as {
    warnings?: unknown;
    contributions?: unknown;
    recogniser?: unknown;
  };
  return {
    warnings: Array.isArray(warnings) ? warnings.filter((entry): entry is string => typeof entry === "string") : [],
    contributions: Array.isArray(contributions)
      ? contributions
          .slice(0, 3)
          .filter((entry): entry is ClipContribution => typeof entry?.signal === "string" && typeof entry?.score === "number")
      : [],
    recogniser: typeof recogniser === "string" && recogniser !== "" ? recogniser : null,
  };
}

/** What a built-in model did in an installed one's place, and the model it stood in for, by role. */
const FALLBACK_ROLES: Record<string, { did: string; model: string }> = {
  speech: { did: "Words heard by", model: "the Whisper model" },
  faces: { did: "Faces found by", model: "the face detector model" },
};

const BUILT_IN_MODELS: Record<string, string> = {
  "pocketsphinx-en-us": "the built-in English recogniser",
  "face-cascade": "the built-in face finder",
};

/** "Words heard by the built-in English recogniser, because the Whisper model did not load: …" */
export function fallbackNotice({ role, stand_in, reason }: ModelFallback): string {
  const known = FALLBACK_ROLES[role];
  const builtIn = BUILT_IN_MODELS[stand_in] ?? stand_in;
  const because = `because ${known?.model ?? `the ${role} model`} did not load: ${reason.replace(/[.\s]*$/, "")}.`;
  return known ? `${known.did} ${builtIn}, ${because}` : `${builtIn[0].toUpperCase()}${builtIn.slice(1)} stood in, ${because}`;
}

/** "1 clip came of the 3 asked for: …", from the moments made and what the engine said. */
export function fewerClipsSentence(made: number, { asked, reason }: FewerClips): string {
  const came = `${countWithNoun(made, "clip")} came of the ${asked} asked for`;
  if (reason === "clip_limit") return `${came}: one run makes at most ${made} clips.`;
  return `${came}: the recording has no other moment that stands on its own as a clip.`;
}
