// The clip document names its files with the shell's asset addresses; the page
// loads them through the program's loopback route instead.

const ASSET_PREFIX = "asset://localhost/";
/** The document members that hold a file's address. */
const ADDRESS_KEYS = new Set(["url", "proxyUrl", "thumbnailsUrl", "coverUrl"]);

/** `asset://localhost/<encoded path>` as `/asset/<encoded path>`; any other address stays. */
export function loopbackAddress(address: string): string {
  return address.startsWith(ASSET_PREFIX) ? `/asset/${address.slice(ASSET_PREFIX.length)}` : address;
}

/** A copy of a document whose file addresses all go through the loopback route. */
export function withLoopbackAddresses<T>(value: T): T {
  if (Array.isArray(value)) return value.map(withLoopbackAddresses) as T;
  if (value === null || typeof value !== "object") return value;
  const copy: Record<string, unknown> = {};
  for (const [key, member] of Object.entries(value)) {
    copy[key] = typeof member === "string" && ADDRESS_KEYS.has(key) ? loopbackAddress(member) : withLoopbackAddresses(member);
  }
  return copy as T;
}
