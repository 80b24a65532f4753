import { act, fireEvent, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { RecoveryPoint } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { jobSummary, project } from "@/test/records";
import { RecoveryCard } from "./RecoveryCard";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const PROJECT = project({
  id: ID,
  name: "Talk",
  job: jobSummary({ state: "completed", started_at_ms: 0, finished_at_ms: 5 }),
});
const point = (kind: RecoveryPoint["kind"], at_ms: number, clips: number): RecoveryPoint => ({
  kind,
  at_ms,
  name: `Talk ${at_ms}`,
  clips,
  job: "completed",
});

beforeEach(() => vi.clearAllMocks());

describe("the recovery card", () => {
  it("says there is only one copy when only the current record exists", async () => {
    const fake = installFakeBridge({ recovery_points: () => [point("current", 300, 2)] });
    render(<RecoveryCard project={PROJECT} onChanged={() => undefined} />);
    expect(await screen.findByText(/There is only one copy of this project so far/)).toBeInTheDocument();
    expect(fake.callsOf("recovery_points")).toEqual([{ id: ID }]);
  });

  it("lists the earlier copies and goes back to one", async () => {
    const restored = { ...PROJECT, name: "Talk 200" };
    const fake = installFakeBridge({
      recovery_points: () => [point("current", 300, 2), point("backup", 200, 1), point("checkpoint", 100, 0)],
      restore_recovery_point: () => restored,
    });
    const onChanged = vi.fn();
    render(<RecoveryCard project={PROJECT} onChanged={onChanged} />);

    expect(await screen.findByText("Talk 200 · 1 clip")).toBeInTheDocument();
    expect(screen.getByText("Talk 100 · 0 clips")).toBeInTheDocument();
    expect(screen.getByText(/Before the last save ·/)).toBeInTheDocument();
    expect(screen.getByText(/Kept copy ·/)).toBeInTheDocument();
    expect(screen.queryByText(/Talk 300/)).not.toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getAllByText("Go back to this")[0]));
    expect(fake.callsOf("restore_recovery_point")).toEqual([{ id: ID, atMs: 200 }]);
    expect(onChanged).toHaveBeenCalledWith(restored);
    expect(fake.callsOf("recovery_points").length).toBeGreaterThan(1);
    expect(toast.success).toHaveBeenCalledWith("Gone back to that copy. The work it replaced is kept.");
  });

  it.each([
    ["Save a copy I can keep", "save_recovery_copy", "/data/copies/Talk 9.json", "Copy saved to /data/copies/Talk 9.json"],
    [
      "Create a diagnostics report",
      "diagnostic_bundle",
      "/data/diagnostics/diagnostics 9.json",
      "Report saved to /data/diagnostics/diagnostics 9.json",
    ],
  ])("%s tells where it went", async (button, command, path, notice) => {
    installFakeBridge({ recovery_points: () => [], [command]: () => path });
    render(<RecoveryCard project={PROJECT} onChanged={() => undefined} />);
    await act(async () => fireEvent.click(screen.getByText(button)));
    expect(toast.success).toHaveBeenCalledWith(notice);
  });

  it("shows a failed action's text as it came", async () => {
    installFakeBridge({
      recovery_points: () => [point("backup", 200, 1)],
      restore_recovery_point: () => {
        throw `no project with the id ${ID}`;
      },
    });
    render(<RecoveryCard project={PROJECT} onChanged={() => undefined} />);
    const goBack = await screen.findByText("Go back to this");
    await act(async () => fireEvent.click(goBack));
    expect(toast.error).toHaveBeenCalledWith(`no project with the id ${ID}`);
  });
});
