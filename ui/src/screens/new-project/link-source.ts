// Video links as sources of new projects: the link as the checker reads it,
// the site's name, the content type the recording suggests and the space it needs.

/** The link with "https://" put in front when it names no scheme; null when it is no video link. */
export function normalizeLink(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const withScheme = /^[a-z][a-z0-9+.-]*:/i.test(trimmed) ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(withScheme);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (!/^[^\s.]+(\.[^\s.]+)*\.[a-z]{2,}$/i.test(url.hostname)) return null;
  if (url.pathname === "/" && url.search === "") return null;
  return withScheme;
}

const SITE_NAMES: Record<string, string> = {
  dailymotion: "Dailymotion",
  dropbox: "Dropbox",
  facebook: "Facebook",
  generic: "Direct link",
  googledrive: "Google Drive",
  instagram: "Instagram",
  loom: "Loom",
  rumble: "Rumble",
  tiktok: "TikTok",
  twitch: "Twitch",
  twitter: "X",
  vimeo: "Vimeo",
  youtube: "YouTube",
};

export const siteName = (source: string) => SITE_NAMES[source.toLowerCase().replace(/[:_-]/g, "")] ?? source;

const UNREACHABLE = [
  "could not be started",
  "could not reach",
  "could not make a secure connection",
  "broke off",
  "name resolution",
  "nodename nor servname",
  "network is unreachable",
  "connection refused",
  "connection reset",
  "connection aborted",
  "timed out",
];

/** The program's own sentence for a failure on the way, which names the site and what to do. */
export const isNetworkSentence = (error: string) => /^(QueskCut could not|The connection to )/.test(error);

/** True when the check did not get through, rather than the link being refused. */
export const isUnreachable = (error: string) => UNREACHABLE.some((cue) => error.toLowerCase().includes(cue));

export interface PresetEvidence {
  title?: string;
  categories?: string[];
  tags?: string[];
  frameRate?: number | null;
}

interface PresetRule {
  preset: string;
  categories: string[];
  tags: string[];
  keywords: string[];
  leastFrameRate?: number;
  fallback?: boolean;
}

const RULES: PresetRule[] = [
  {
    preset: "demo",
    categories: ["Howto & Style"],
    tags: ["cooking", "recipe", "fitness", "workout", "diy", "beauty", "unboxing"],
    keywords: [
      "recipe",
      "how i make",
      "cooking",
      "baking",
      "meal prep",
      "workout",
      "diy",
      "unboxing",
      "step by step",
      "makeup",
      "skincare",
    ],
  },
  {
    preset: "educational",
    categories: ["Education", "Science & Technology"],
    tags: ["tutorial", "education", "explainer", "lecture", "course"],
    keywords: ["tutorial", "lecture", "how to", "webinar", "explained", "masterclass", "workshop", "course"],
  },
  {
    preset: "entertainment",
    categories: ["Entertainment"],
    tags: ["comedy", "funny", "prank", "sketch", "skit", "stand up", "standup", "reaction"],
    keywords: [
      "reacts to",
      "reaction",
      "prank",
      "stand up",
      "standup",
      "sketch",
      "skit",
      "funny moments",
      "try not to laugh",
      "comedy",
    ],
    fallback: true,
  },
  {
    preset: "film",
    categories: ["Film & Animation"],
    tags: ["film", "short film", "animation", "animated", "anime", "cartoon", "movie", "trailer"],
    keywords: [
      "short film",
      "animated short",
      "animation",
      "anime",
      "cartoon",
      "official trailer",
      "teaser trailer",
      "full movie",
      "movie scene",
      "film scene",
    ],
  },
  {
    preset: "gaming",
    categories: ["Gaming"],
    tags: ["gaming", "gameplay", "esports", "speedrun", "lets play", "playthrough"],
    keywords: [
      "gameplay",
      "speedrun",
      "walkthrough",
      "playthrough",
      "lets play",
      "let's play",
      "no commentary",
      "boss fight",
      "ranked",
      "montage",
    ],
    leastFrameRate: 50,
  },
  {
    preset: "music",
    categories: ["Music"],
    tags: ["music", "music video", "live performance", "concert", "dj set"],
    keywords: [
      "official video",
      "official music video",
      "official audio",
      "lyric video",
      "live session",
      "live at",
      "concert",
      "acoustic",
      "remix",
      "dj set",
      "full album",
    ],
  },
  {
    preset: "pets",
    categories: ["Pets & Animals"],
    tags: ["pets", "pet", "dog", "dogs", "cat", "cats", "puppy", "kitten", "animals", "wildlife"],
    keywords: [
      "puppy",
      "puppies",
      "kitten",
      "my dog",
      "my cat",
      "dog training",
      "funny cats",
      "funny dogs",
      "cute animals",
      "funny animals",
      "wildlife",
      "rescue dog",
      "rescue cat",
    ],
  },
  {
    preset: "podcast",
    categories: ["People & Blogs", "News & Politics"],
    tags: ["podcast", "interview", "talk show"],
    keywords: ["podcast", "interview", "episode", "conversation", "roundtable", "fireside", "in conversation", "q&a"],
  },
  {
    preset: "sports",
    categories: ["Sports"],
    tags: ["sports", "football", "basketball", "highlights", "match", "mma"],
    keywords: ["highlights", "full match", "full game", "grand prix", "world cup", "post match", "matchday"],
    leastFrameRate: 50,
  },
  {
    preset: "vlog",
    categories: ["Travel & Events"],
    tags: ["vlog", "vlogging", "daily vlog", "travel vlog", "lifestyle"],
    keywords: [
      "vlog",
      "day in the life",
      "week in my life",
      "morning routine",
      "night routine",
      "travel diary",
      "get ready with me",
      "grwm",
      "apartment tour",
      "haul",
    ],
  },
];

const THRESHOLD = 3;
const CATEGORY_WEIGHT = 3;
const TAG_WEIGHT = 1.5;
const KEYWORD_WEIGHT = 1.5;
const FRAME_RATE_WEIGHT = 1.5;

const normalise = (text: string) => text.toLowerCase().replace(/[_-]+/g, " ").replace(/\s+/g, " ").trim();

interface Score {
  rule: PresetRule;
  total: number;
  filed: boolean;
  reason: string | null;
  largest: number;
}

function score(rule: PresetRule, evidence: PresetEvidence): Score {
  const result: Score = { rule, total: 0, filed: false, reason: null, largest: 0 };
  const add = (weight: number, reason: string) => {
    result.total += weight;
    if (weight > result.largest) {
      result.largest = weight;
      result.reason = reason;
    }
  };
  const categories = rule.categories.map(normalise);
  for (const category of evidence.categories ?? []) {
    if (categories.includes(normalise(category))) {
      result.filed = true;
      add(CATEGORY_WEIGHT, `the site files this under ${category}`);
    }
  }
  const tags = rule.tags.map(normalise);
  for (const tag of evidence.tags ?? []) {
    if (tags.includes(normalise(tag))) add(TAG_WEIGHT, `it is tagged "${tag}"`);
  }
  const title = normalise(evidence.title ?? "");
  if (title !== "") {
    for (const keyword of rule.keywords) {
      if (title.includes(normalise(keyword))) add(KEYWORD_WEIGHT, `"${keyword}" is in the name`);
    }
  }
  const rate = evidence.frameRate;
  if (rule.leastFrameRate !== undefined && typeof rate === "number" && rate >= rule.leastFrameRate) {
    add(FRAME_RATE_WEIGHT, `it was recorded at ${Math.round(rate)} frames a second`);
  }
  return result;
}

/** The content type the recording's site, tags, title and frame rate point to, with why; null when unclear. */
export function guessPreset(evidence: PresetEvidence): { preset: string; reason: string } | null {
  let scores = RULES.map((rule) => score(rule, evidence));
  if (scores.some((s) => !s.rule.fallback && s.total > 0)) scores = scores.filter((s) => !s.rule.fallback);
  const kept = scores.filter((s) => s.total >= THRESHOLD && s.reason !== null).sort((a, b) => b.total - a.total);
  if (kept.length === 0) return null;
  const top = kept.filter((s) => s.total === kept[0].total);
  const winner = top.length === 1 ? top[0] : top.filter((s) => s.filed).length === 1 ? top.find((s) => s.filed) : null;
  return winner ? { preset: winner.rule.preset, reason: winner.reason as string } : null;
}

/** The bytes missing for fetching and processing a video of that size; null when it fits or is unknown. */
export function spaceShortfall(freeBytes: number | null, sizeBytes: number | null, factor = 3): number | null {
  if (freeBytes === null || sizeBytes === null) return null;
  const need = sizeBytes * factor;
  return need > freeBytes ? need - freeBytes : null;
}
