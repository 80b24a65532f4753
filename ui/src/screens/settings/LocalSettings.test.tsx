import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Settings } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { pick } from "@/test/select";
import { LocalSettings } from "./LocalSettings";

const STORED: Settings = {
  previous_projects: "/old/library",
  workspace: "/data",
  projects: "/data/library",
  cache: "/data/models",
  temp: "/data/temporary",
  exports: "/data/exports",
  profile: "custom",
  custom_threads: 6,
};

function setUp(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const fake = installFakeBridge({
    offline_settings: () => STORED,
    offline_save_settings: () => null,
    offline_setup_status: () => new Promise(() => undefined),
    download_settings: () => ({ cookies_from_browser: null, cookies_file: null }),
    ...answers,
  });
  render(<LocalSettings />);
  return fake;
}

const save = () => act(async () => fireEvent.click(screen.getByText("Save settings")));

describe("the local settings screen", () => {
  it("shows only the failure when the settings cannot be read", async () => {
    setUp({
      offline_settings: () => {
        throw "the settings could not be read";
      },
    });
    expect(await screen.findByText("the settings could not be read")).toBeInTheDocument();
    expect(screen.queryByText("Local settings")).not.toBeInTheDocument();
  });

  it("shows the folders and saves a chosen one with the rest of the record as loaded", async () => {
    const fake = setUp({ "plugin:dialog|open": () => "/mnt/big/exports" });
    expect(await screen.findByText("/data/library")).toBeInTheDocument();
    expect(screen.getAllByText(/^(Workspace|Projects|Cache|Temp|Exports)$/).map((label) => label.textContent)).toEqual([
      "Workspace",
      "Projects",
      "Cache",
      "Temp",
      "Exports",
    ]);
    await act(async () => fireEvent.click(screen.getByLabelText("Choose exports directory")));
    expect(fake.callsOf("plugin:dialog|open")).toEqual([
      { options: { directory: true, multiple: false, title: "Choose exports directory" } },
    ]);
    await save();
    expect(fake.callsOf("offline_save_settings")).toEqual([{ settings: { ...STORED, exports: "/mnt/big/exports" } }]);
    expect(screen.getByText("Saved. Restart QueskCut to apply directory changes.")).toHaveAttribute("role", "status");
  });

  it("keeps the folder when the dialog is cancelled", async () => {
    const fake = setUp({ "plugin:dialog|open": () => null });
    const choose = await screen.findByLabelText("Choose cache directory");
    await act(async () => fireEvent.click(choose));
    await save();
    expect(fake.callsOf("offline_save_settings")).toEqual([{ settings: STORED }]);
  });

  it("shows a refused save as its status line and keeps the changes on screen", async () => {
    setUp({
      offline_save_settings: () => {
        throw "Finish or cancel queued work before changing directories.";
      },
    });
    fireEvent.change(await screen.findByLabelText("CPU threads"), { target: { value: "3" } });
    await save();
    expect(screen.getByText("Finish or cancel queued work before changing directories.")).toBeInTheDocument();
    expect(screen.getByLabelText("CPU threads")).toHaveValue(3);
  });

  it.each([
    ["0", 1],
    ["", 1],
    ["2.5", 2.5],
    ["12", 12],
  ])("sends the thread count %j as %d", async (typed, sent) => {
    const fake = setUp();
    fireEvent.change(await screen.findByLabelText("CPU threads"), { target: { value: typed } });
    await save();
    expect(fake.callsOf("offline_save_settings")[0]).toEqual({ settings: { ...STORED, custom_threads: sent } });
  });

  it("hides the thread field away from the custom profile and still sends its count", async () => {
    const fake = setUp();
    fireEvent.change(await screen.findByLabelText("CPU threads"), { target: { value: "4" } });
    await pick("Performance profile", "Balanced");
    expect(screen.queryByLabelText("CPU threads")).not.toBeInTheDocument();
    await save();
    expect(fake.callsOf("offline_save_settings")[0]).toEqual({ settings: { ...STORED, profile: "balanced", custom_threads: 4 } });
  });
});
