import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateStatus } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { UpdateBanner } from "./UpdateBanner";
import { CHECK_EVERY_MS, UP_TO_DATE, useUpdateOffer } from "./use-update-offer";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const NOTES = "Faster captions.\nA calmer progress bar.";
const NO_UPDATE: UpdateStatus = { available: false, version: null, notes: null, installed: false };
const offered = (version: string, notes: string | null = null): UpdateStatus => ({
  ...NO_UPDATE,
  available: true,
  version,
  notes,
});
const INSTALLED: UpdateStatus = { ...NO_UPDATE, version: "2.0.0", installed: true };

type Reply = () => unknown;
const fails = (text: string) => () => Promise.reject(text);

/** The bridge as the banner meets it: `check` and `install` answer the two kinds of `offline_update`. */
function bridge({ check, install = () => INSTALLED, version = () => "1.4.0", restart = () => null }: Record<string, Reply>) {
  return installFakeBridge({
    offline_update: ({ install: installing }) => (installing ? install() : check()),
    "plugin:app|version": version,
    restart_after_update: restart,
  });
}

function Banner({ running }: { running: boolean }) {
  return <UpdateBanner updates={useUpdateOffer()} running={running} />;
}

async function show(running = false) {
  const view = render(<Banner running={running} />);
  await act(async () => undefined);
  return view;
}

const banner = () => screen.queryByRole("region", { name: "QueskCut update" });
const buttonNames = () =>
  within(banner()!)
    .queryAllByRole("button")
    .map((button) => button.textContent);

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.useRealTimers());

describe("the update banner", () => {
  it.each<[string, Reply, Reply, boolean, string | null, (string | null)[]]>([
    [
      "says which version runs now",
      () => offered("2.0.0"),
      () => "1.4.0",
      false,
      "QueskCut 2.0.0 is available. You have 1.4.0.",
      ["Later", "Install update"],
    ],
    [
      "leaves the running version out when the shell does not tell it",
      () => offered("2.0.0"),
      fails("Command plugin:app|version not found"),
      false,
      "QueskCut 2.0.0 is available.",
      ["Later", "Install update"],
    ],
    [
      "waits for the run to finish",
      () => offered("2.0.0"),
      () => "1.4.0",
      true,
      "QueskCut 2.0.0 is available. It can be installed when your run finishes.",
      ["Later", "Install update"],
    ],
    [
      "offers the notes when there are some",
      () => offered("2.0.0", NOTES),
      () => "1.4.0",
      false,
      "QueskCut 2.0.0 is available. You have 1.4.0.",
      ["What's new", "Later", "Install update"],
    ],
    ["shows nothing when there is no update", () => NO_UPDATE, () => "1.4.0", false, null, []],
    [
      "shows nothing for an update without a version",
      () => ({ ...offered("2.0.0"), version: null }),
      () => "1.4.0",
      false,
      null,
      [],
    ],
    ["shows nothing when the check fails", fails("This part of QueskCut is not built yet."), () => "1.4.0", false, null, []],
  ])("%s", async (_case, check, version, running, status, buttons) => {
    bridge({ check, version });
    await show(running);
    if (status === null) {
      expect(banner()).not.toBeInTheDocument();
      return;
    }
    expect(within(banner()!).getByRole("status")).toHaveTextContent(status);
    expect(buttonNames()).toEqual(buttons);
    expect(screen.getByRole("button", { name: "Install update" })).toHaveProperty("disabled", running);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("opens and closes the notes, line breaks kept", async () => {
    bridge({ check: () => offered("2.0.0", NOTES) });
    await show();
    const whatsNew = screen.getByRole("button", { name: "What's new" });
    const notes = document.getElementById(whatsNew.getAttribute("aria-controls")!)!;
    expect(notes).not.toBeVisible();
    fireEvent.click(whatsNew);
    expect(whatsNew).toHaveAttribute("aria-expanded", "true");
    expect(notes).toBeVisible();
    expect(notes.textContent).toBe(NOTES);
    expect(notes).toHaveClass("whitespace-pre-line", "overflow-y-auto");
    fireEvent.click(whatsNew);
    expect(notes).not.toBeVisible();
  });

  it("has no buttons while installing, then asks for a restart", async () => {
    let finish!: (answer: UpdateStatus) => void;
    const fake = bridge({ check: () => offered("2.0.0"), install: () => new Promise((resolve) => (finish = resolve)) });
    await show();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Install update" })));
    expect(within(banner()!).getByRole("status")).toHaveTextContent(
      "Installing QueskCut 2.0.0… Downloading and checking its signature.",
    );
    expect(buttonNames()).toEqual([]);
    await act(async () => finish(INSTALLED));
    expect(within(banner()!).getByRole("status")).toHaveTextContent("QueskCut 2.0.0 is installed. Restart before your next run.");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Restart now" })));
    expect(fake.callsOf("restart_after_update")).toEqual([{}]);
  });

  it.each<[string, Reply, string | null, string | null, string | null]>([
    ["nothing newer after all", () => NO_UPDATE, null, UP_TO_DATE, null],
    ["a newer release than the one offered", () => offered("2.0.1"), "QueskCut 2.0.1 is available.", null, null],
    [
      "a refused install offers the release again",
      fails("Finish or cancel active work before installing an update."),
      "QueskCut 2.0.0 is available.",
      null,
      "Finish or cancel active work before installing an update.",
    ],
  ])("install answers %s", async (_case, install, status, success, failure) => {
    bridge({ check: () => offered("2.0.0"), install, version: fails("no version") });
    await show();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Install update" })));
    if (status === null) expect(banner()).not.toBeInTheDocument();
    else expect(within(banner()!).getByRole("status")).toHaveTextContent(status);
    if (success === null) expect(toast.success).not.toHaveBeenCalled();
    else expect(toast.success).toHaveBeenCalledWith(success);
    if (failure === null) expect(toast.error).not.toHaveBeenCalled();
    else expect(toast.error).toHaveBeenCalledWith(failure);
  });

  it("keeps offering the restart when it is refused, and waits for a running job", async () => {
    const refusal = "Finish or cancel active work before restarting QueskCut.";
    bridge({ check: () => offered("2.0.0"), restart: fails(refusal) });
    const view = await show();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Install update" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Restart now" })));
    expect(toast.error).toHaveBeenCalledWith(refusal);
    view.rerender(<Banner running />);
    expect(within(banner()!).getByRole("status")).toHaveTextContent(
      "QueskCut 2.0.0 is installed. Restart once your run finishes.",
    );
    expect(screen.getByRole("button", { name: "Restart now" })).toBeDisabled();
  });
});

describe("a package kept for the package manager", () => {
  it("says so and shows the package in its folder", async () => {
    const kept = "/data/updates/queskcut_2.0.0_amd64.deb";
    const fake = installFakeBridge({
      offline_update: ({ install: installing }) => (installing ? { ...INSTALLED, package: kept } : offered("2.0.0")),
      "plugin:app|version": () => "1.4.0",
      reveal_path: () => null,
    });
    await show();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Install update" })));
    expect(within(banner()!).getByRole("status")).toHaveTextContent(
      "QueskCut 2.0.0 is downloaded and verified. Install it with your package manager, then restart.",
    );
    expect(buttonNames()).toEqual(["Later", "Show the package", "Restart now"]);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Show the package" })));
    expect(fake.callsOf("reveal_path")).toEqual([{ path: kept }]);
  });
});

describe("the update offer", () => {
  const checks = (fake: ReturnType<typeof bridge>) => fake.callsOf("offline_update").filter((args) => !args?.install).length;

  it("checks at once and every six hours until it goes away", async () => {
    vi.useFakeTimers();
    const fake = bridge({ check: () => NO_UPDATE });
    const hook = renderHook(() => useUpdateOffer());
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS - 1));
    expect(checks(fake)).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(checks(fake)).toBe(2);
    hook.unmount();
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(checks(fake)).toBe(2);
  });

  it("stays hidden after Later, whatever the next checks find", async () => {
    vi.useFakeTimers();
    let answer = offered("2.0.0");
    bridge({ check: () => answer });
    const hook = renderHook(() => useUpdateOffer());
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(hook.result.current.offer).toEqual({ phase: "available", version: "2.0.0", notes: null });
    act(() => hook.result.current.later());
    answer = offered("2.1.0");
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(hook.result.current.offer).toBeNull();
  });

  it("shows a release installed from the setup screen as installed, also after Later", async () => {
    vi.useFakeTimers();
    bridge({ check: () => offered("2.0.0") });
    const hook = renderHook(() => useUpdateOffer());
    await act(() => vi.advanceTimersByTimeAsync(0));
    act(() => hook.result.current.later());
    expect(hook.result.current.offer).toBeNull();
    act(() => hook.result.current.installedElsewhere("2.0.0", "/data/updates/queskcut_2.0.0_amd64.deb"));
    expect(hook.result.current.offer).toEqual({
      phase: "installed",
      version: "2.0.0",
      notes: null,
      package: "/data/updates/queskcut_2.0.0_amd64.deb",
    });
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(hook.result.current.offer?.phase).toBe("installed");
  });

  it("installs once, and a check during the install leaves it alone", async () => {
    vi.useFakeTimers();
    let finish!: (answer: UpdateStatus) => void;
    const fake = bridge({ check: () => offered("2.0.0"), install: () => new Promise((resolve) => (finish = resolve)) });
    const hook = renderHook(() => useUpdateOffer());
    await act(() => vi.advanceTimersByTimeAsync(0));
    act(() => {
      hook.result.current.install();
      hook.result.current.install();
    });
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(hook.result.current.offer).toEqual({ phase: "installing", version: "2.0.0", notes: null });
    await act(async () => finish(INSTALLED));
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(hook.result.current.offer).toEqual({ phase: "installed", version: "2.0.0", notes: null });
    expect(fake.callsOf("offline_update").filter((args) => args?.install)).toHaveLength(1);
  });
});
