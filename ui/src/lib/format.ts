// The shared text forms of sizes, times and counts.

const SIZE_UNITS = ["B", "KB", "MB", "GB", "TB"];
const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

export function formatBytes(bytes: number): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? Math.round(value) : value.toFixed(1)} ${SIZE_UNITS[unit]}`;
}

export function timeAgo(moment: number, now = Date.now()): string {
  const elapsed = now - moment;
  if (elapsed < 30_000) return "just now";
  const minutes = Math.round(elapsed / MINUTE_MS);
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return new Date(moment).toLocaleDateString();
}

const MOMENT = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

/** A stored moment (an ISO text or milliseconds) as a date and time in the reader's locale; unreadable text as it came. */
export function formatMoment(moment: string | number): string {
  const date = new Date(moment);
  return Number.isNaN(date.getTime()) ? String(moment) : MOMENT.format(date);
}

const wholeSeconds = (ms: number) => Math.max(0, Math.round(ms / 1000));
const two = (n: number) => String(n).padStart(2, "0");

export function formatClock(ms: number): string {
  const s = wholeSeconds(ms);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h === 0 ? `${m}:${two(s % 60)}` : `${h}:${two(m)}:${two(s % 60)}`;
}

export function formatLongClock(ms: number): string {
  const s = wholeSeconds(ms);
  return [Math.floor(s / 3600), Math.floor((s % 3600) / 60), s % 60].map(two).join(":");
}

export function durationRange(a: number, b: number): string {
  const larger = Math.max(a, b);
  const smaller = Math.min(a, b);
  if (larger < MINUTE_MS) return "under a minute";
  const [unitMs, unit] = larger >= 5_400_000 ? [HOUR_MS, "h"] : [MINUTE_MS, "min"];
  const low = Math.max(1, Math.floor(smaller / unitMs));
  const high = Math.max(low, Math.ceil(larger / unitMs));
  return low === high ? `${low} ${unit}` : `${low}–${high} ${unit}`;
}

export function formatPercent(fraction: number): string {
  return `${Math.round(Math.min(1, Math.max(0, fraction)) * 100)}%`;
}

export function countWithNoun(count: number, singular: string, plural = `${singular}s`): string {
  return `${count} ${count === 1 ? singular : plural}`;
}

export function formatDimensions(width: number, height: number): string {
  return `${width}×${height}`;
}

export function joinParts(parts: readonly (string | number | null | undefined | false)[]): string {
  return parts.filter((part) => part !== null && part !== undefined && part !== false && part !== "").join(" · ");
}

const GIB = 1024 ** 3;

/** Gigabytes as the system panel shows them (bytes divided by 1024 three times). */
export function gigabytes(bytes: number, decimals: number): string {
  return (bytes / GIB).toFixed(decimals);
}

export const capitalise = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);
