import { bridge } from "./bridge";

export type EventTarget = { kind: "Any" } | { kind: "AnyLabel"; label: string } | { kind: string; label?: string };

export interface QueskEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => Promise<void>;

/** The bridge's sentence for a request that the program never answered. */
export const NOT_ANSWERING = "QueskCut is not answering. Close it and open it again.";

/** A request that got no answer at all, as opposed to one the program refused. */
export class NoAnswer extends Error {
  override name = "NoAnswer";
  // Shown where a failure is turned into text, so it reads like a refusal does.
  override toString() {
    return this.message;
  }
}

/** Whether a failure means the program could not be reached rather than that it said no. */
export const isNoAnswer = (failure: unknown): failure is NoAnswer => failure instanceof NoAnswer;

/** One command call; rejects with the native error text unchanged, or with `NoAnswer` when nothing answered. */
export async function invokeCommand<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  options?: unknown,
): Promise<T> {
  try {
    return (await bridge().invoke(name, args, options)) as T;
  } catch (failure) {
    throw failure === NOT_ANSWERING ? new NoAnswer(NOT_ANSWERING) : failure;
  }
}

export function toAssetUrl(path: string, scheme = "asset"): string {
  return bridge().convertFileSrc(path, scheme);
}

export function registerCallback<T>(callback: (data: T) => void, once = false): number {
  return bridge().registerCallback(callback as (data: unknown) => void, once);
}

function eventTarget(target?: string | EventTarget): EventTarget {
  if (target === undefined) return { kind: "Any" };
  if (typeof target === "string") return { kind: "AnyLabel", label: target };
  return target;
}

export async function listenEvent<T>(
  event: string,
  handler: (event: QueskEvent<T>) => void,
  target?: string | EventTarget,
): Promise<Unlisten> {
  const callback = registerCallback(handler);
  const eventId = await invokeCommand<number>("plugin:event|listen", {
    event,
    target: eventTarget(target),
    handler: callback,
  });
  return async () => {
    bridge().unregisterCallback(callback);
    await invokeCommand("plugin:event|unlisten", { event, eventId });
  };
}

/** The text to show for a failed call: native failures are texts, thrown errors carry a message. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
