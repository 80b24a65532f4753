import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fake-bridge";
import { OFFLINE } from "@/test/render-layout";
import { TopLevel } from "./TopLevel";

const TROUBLED = "0f8fad5b-d9cb-469f-a165-70867728950e";

function startupScreen() {
  document.body.innerHTML = `<div id="startup" class="startup"><div data-startup-status role="status">Starting up</div><div data-startup-advice hidden>Close QueskCut and open it again.</div></div>`;
  return document.getElementById("startup")!;
}

function answers(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  let safe = false;
  return installFakeBridge({
    desktop_capabilities: () => OFFLINE,
    trouble_opening: () => null,
    safe_mode: () => safe,
    set_safe_mode: ({ on }) => (safe = on as boolean),
    project_opened: () => null,
    library_digest: () => ({ recent: [], notices: [], total: 0, clips_made: 0 }),
    job_queue: () => ({ running: null, waiting: [] }),
    account_preferences: () => ({}),
    get_project: ({ id }) => {
      throw `no project with the id ${id}`;
    },
    ...overrides,
  });
}

describe("the top level", () => {
  it("leaves the startup screen failed when the capabilities cannot be read", async () => {
    const startup = startupScreen();
    answers({
      desktop_capabilities: () => {
        throw "Command desktop_capabilities not found";
      },
    });
    render(<TopLevel />);
    await act(async () => undefined);
    expect(startup).toHaveAttribute("data-state", "failed");
    expect(screen.getByRole("alert")).toHaveTextContent("Command desktop_capabilities not found");
    expect(screen.queryByRole("navigation")).not.toBeInTheDocument();
  });

  it("takes the startup screen down and shows the home screen inside the layout", async () => {
    const startup = startupScreen();
    const fake = answers();
    render(<TopLevel />);
    expect(await screen.findByText("Ready to make something today?")).toBeInTheDocument();
    expect(startup).toHaveAttribute("data-state", "done");
    expect(screen.getByRole("navigation", { name: "Main" })).toBeInTheDocument();
    expect(fake.callsOf("library_digest")).toEqual([{ recent: 5 }]);
  });

  it("shows a failed digest above the screen", async () => {
    answers({
      library_digest: () => {
        throw "could not read the library directory /data/library: Permission denied";
      },
    });
    render(<TopLevel />);
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "could not read the library directory /data/library: Permission denied",
    );
  });

  it("offers the recovery options of a project that did not open, which is gone", async () => {
    const fake = answers({ trouble_opening: () => TROUBLED });
    render(<TopLevel />);
    expect(await screen.findByText("QueskCut had trouble opening a project last time.")).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByText("Recovery options")));
    expect(await screen.findByText("That project is no longer here.")).toBeInTheDocument();
    expect(fake.callsOf("project_opened")).toHaveLength(1);
    expect(fake.callsOf("get_project")).toEqual([{ id: TROUBLED }]);
    expect(screen.queryByText("QueskCut had trouble opening a project last time.")).not.toBeInTheDocument();
  });

  it("opens carefully, and safe mode can be turned off again", async () => {
    const fake = answers({ trouble_opening: () => TROUBLED });
    render(<TopLevel />);
    const openCarefully = await screen.findByText("Open carefully");
    await act(async () => fireEvent.click(openCarefully));
    const band = "Careful mode: nothing is being started. Projects can be opened, recovered from and copied.";
    expect(screen.getByText(band)).toBeInTheDocument();
    expect(fake.callsOf("project_opened")).toHaveLength(1);
    await act(async () => fireEvent.click(screen.getByText("Turn it off")));
    expect(fake.callsOf("set_safe_mode")).toEqual([{ on: true }, { on: false }]);
    expect(screen.queryByText(band)).not.toBeInTheDocument();
  });

  it("reloads the digest when a job changes state, not on every progress step", async () => {
    const fake = answers();
    render(<TopLevel />);
    await screen.findByText("Ready to make something today?");
    const step = (state: string) =>
      act(async () => fake.emit("job:progress", { project_id: TROUBLED, state, progress: 0.5, provisional: false }));
    await step("transcribing");
    await step("transcribing");
    await step("rendering");
    expect(fake.callsOf("library_digest")).toHaveLength(3);
  });
  it.each<[string, () => unknown, boolean]>([
    ["goes to the setup place first while the models are missing", () => false, true],
    ["goes straight to the root when the models are ready", () => true, false],
    [
      "goes straight to the root when the readiness cannot be read",
      () => {
        throw "This part of QueskCut is not built yet.";
      },
      false,
    ],
  ])("%s", async (_case, status, setupFirst) => {
    const startup = startupScreen();
    answers({ offline_models_ready: status });
    render(<TopLevel />);
    if (setupFirst) {
      const browse = await screen.findByRole("button", { name: "Browse projects" });
      expect(startup).toHaveAttribute("data-state", "done");
      expect(screen.queryByRole("navigation", { name: "Main" })).not.toBeInTheDocument();
      await act(async () => fireEvent.click(browse));
    }
    expect(await screen.findByText("Ready to make something today?")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "Main" })).toBeInTheDocument();
  });

  it("shows the update banner above the screen, waiting for the running job", async () => {
    answers({
      offline_update: () => ({ available: true, version: "2.0.0", notes: null, installed: false }),
      job_queue: () => ({ running: TROUBLED, waiting: [] }),
    });
    render(<TopLevel />);
    const banner = await screen.findByRole("region", { name: "QueskCut update" });
    expect(await within(banner).findByText("It can be installed when your run finishes.")).toBeInTheDocument();
    expect(within(banner).getByRole("button", { name: "Install update" })).toBeDisabled();
  });
});
