// The object the native shell places in the page before the bundle. Everything
// of the page that reaches the native side passes through here.

export interface Bridge {
  /** Resolves with the parsed answer; rejects with the native error sentence. */
  invoke(name: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
  registerCallback(callback: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(path: string, scheme?: string): string;
}

declare global {
  interface Window {
    __QUESK__?: Bridge;
  }
}

export function bridge(): Bridge {
  const found = window.__QUESK__;
  if (!found) throw "This page is not running inside QueskCut.";
  return found;
}
