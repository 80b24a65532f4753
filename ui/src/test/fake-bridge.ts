import { vi } from "vitest";
import type { Bridge } from "@/lib/bridge/bridge";

type Answer = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the shell's bridge: commands are answered by `answers`
 * (an unknown name is refused as the shell refuses it), events are delivered
 * with `emit`.
 */
export function installFakeBridge(answers: Record<string, Answer> = {}) {
  const callbacks = new Map<number, (data: unknown) => void>();
  const listeners = new Map<string, Map<number, number>>();
  let next = 1;

  const invoke = vi.fn(async (name: string, args: Record<string, unknown> = {}) => {
    if (name === "plugin:event|listen") {
      const id = next++;
      if (!listeners.has(args.event as string)) listeners.set(args.event as string, new Map());
      listeners.get(args.event as string)!.set(id, args.handler as number);
      return id;
    }
    if (name === "plugin:event|unlisten") {
      listeners.get(args.event as string)?.delete(args.eventId as number);
      return null;
    }
    const answer = answers[name];
    if (!answer) throw `Command ${name} not found`;
    return answer(args);
  });

  const bridge: Bridge = {
    invoke,
    registerCallback: vi.fn((callback: (data: unknown) => void) => {
      const id = next++;
      callbacks.set(id, callback);
      return id;
    }),
    unregisterCallback: vi.fn((id: number) => callbacks.delete(id)),
    convertFileSrc: (path: string) => `/asset/${encodeURIComponent(path)}`,
  };
  window.__QUESK__ = bridge;

  return {
    bridge,
    invoke,
    answers,
    /** Delivers an event to every page listener of its name. */
    emit(event: string, payload: unknown) {
      for (const [id, callback] of listeners.get(event) ?? []) callbacks.get(callback)?.({ event, id, payload });
    },
    /** The argument objects of every call of `name`, in order. */
    callsOf(name: string) {
      return invoke.mock.calls.filter(([called]) => called === name).map(([, args]) => args);
    },
    listening(event: string) {
      return listeners.get(event)?.size ?? 0;
    },
  };
}

export type FakeBridge = ReturnType<typeof installFakeBridge>;
