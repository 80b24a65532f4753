import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { errorText, invokeCommand, isNoAnswer, listenEvent, NOT_ANSWERING, toAssetUrl } from "./ipc";

describe("invokeCommand", () => {
  it("sends an empty argument object when none is given", async () => {
    const fake = installFakeBridge({ job_queue: () => ({ running: null, waiting: [] }) });
    expect(await invokeCommand("job_queue")).toEqual({ running: null, waiting: [] });
    expect(fake.invoke).toHaveBeenCalledWith("job_queue", {}, undefined);
  });

  it("rejects with the shell's text for an unknown command", async () => {
    installFakeBridge();
    await expect(invokeCommand("Session")).rejects.toBe("Command Session not found");
  });

  it.each([
    ["a request nothing answered", NOT_ANSWERING, true],
    ["an answered refusal", "That project is still running.", false],
  ])("marks %s", async (_label, thrown, unanswered) => {
    installFakeBridge({
      edit_clip: () => {
        throw thrown;
      },
    });
    const failure = await invokeCommand("edit_clip").catch((caught: unknown) => caught);
    expect(isNoAnswer(failure)).toBe(unanswered);
    expect(errorText(failure)).toBe(thrown);
    expect(String(failure)).toBe(thrown);
  });
});

it("turns a path into an asset address", () => {
  installFakeBridge();
  expect(toAssetUrl("/home/a b/clip #1.mp4")).toBe("/asset/%2Fhome%2Fa%20b%2Fclip%20%231.mp4");
});

describe("listenEvent", () => {
  it.each([
    ["no target", undefined, { kind: "Any" }],
    ["a window label", "main", { kind: "AnyLabel", label: "main" }],
    ["a target object", { kind: "WebviewWindow", label: "main" }, { kind: "WebviewWindow", label: "main" }],
  ])("subscribes with %s", async (_label, target, sent) => {
    const fake = installFakeBridge();
    await listenEvent("job:progress", () => undefined, target);
    const [args] = fake.callsOf("plugin:event|listen");
    expect(args).toEqual({ event: "job:progress", target: sent, handler: expect.any(Number) });
  });

  it("hands the payload to the handler until unsubscribed, then forgets the handler first", async () => {
    const fake = installFakeBridge();
    const handler = vi.fn();
    const unlisten = await listenEvent("queue:changed", handler);
    fake.emit("queue:changed", { running: null, waiting: ["a"] });
    expect(handler).toHaveBeenCalledWith(expect.objectContaining({ payload: { running: null, waiting: ["a"] } }));

    await unlisten();
    const [listened] = fake.callsOf("plugin:event|listen");
    const [unlistened] = fake.callsOf("plugin:event|unlisten");
    expect(unlistened).toEqual({ event: "queue:changed", eventId: expect.any(Number) });
    expect(fake.bridge.unregisterCallback).toHaveBeenCalledWith(listened?.handler);
    expect(vi.mocked(fake.bridge.unregisterCallback).mock.invocationCallOrder[0]).toBeLessThan(
      fake.invoke.mock.invocationCallOrder.at(-1)!,
    );
    fake.emit("queue:changed", { running: null, waiting: [] });
    expect(handler).toHaveBeenCalledTimes(1);
  });
});

it.each([
  ["a native text", "That job is not running.", "That job is not running."],
  ["a thrown error", new Error("network down"), "network down"],
])("shows %s as it came", (_label, failure, shown) => {
  expect(errorText(failure)).toBe(shown);
});
