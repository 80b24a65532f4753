import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { AccountStatus } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { AccountSettingsPanel } from "./AccountSettingsPanel";

const ENTITLED: AccountStatus = {
  host: "https://site.test",
  account: { name: "Ada", email: "ada@site.test" },
  entitlement: {
    status: "active",
    plan: "Pro",
    active: true,
    balance: 10,
    reserved: 0,
    available: 1200,
    used_this_cycle: 3,
    allocation: 12,
    checked_at_ms: 1,
  },
  signed_in: true,
};

function setUp(status: AccountStatus, answers: Parameters<typeof installFakeBridge>[0] = {}) {
  const fake = installFakeBridge({ session: () => status, ...answers });
  render(<AccountSettingsPanel />);
  return fake;
}

describe("the account panel", () => {
  it("shows no badge, gauge or credits without an entitlement", async () => {
    setUp({ ...ENTITLED, entitlement: null });
    expect(await screen.findByText("ada@site.test")).toBeInTheDocument();
    expect(screen.getByText("https://site.test")).toBeInTheDocument();
    expect(screen.queryByText("Pro")).not.toBeInTheDocument();
    expect(screen.queryByText("credits")).not.toBeInTheDocument();
    expect(screen.queryByText(/credits used this cycle/)).not.toBeInTheDocument();
  });

  it.each([
    [0, "3 of 12 credits used this cycle."],
    [1500, `3 of 12 credits used this cycle. ${(1500).toLocaleString()} held for work still running.`],
  ])("with %s reserved says what the cycle used", async (reserved, text) => {
    setUp({ ...ENTITLED, entitlement: { ...ENTITLED.entitlement!, reserved } });
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.getByText("Pro")).toBeInTheDocument();
    expect(screen.getByText((1200).toLocaleString())).toBeInTheDocument();
  });

  it("labels the plan with the status when the plan has no name", async () => {
    setUp({ ...ENTITLED, entitlement: { ...ENTITLED.entitlement!, plan: null, status: "trialing" } });
    expect(await screen.findByText("trialing")).toBeInTheDocument();
  });

  it("syncs and says what went and came back, then asks for the session again", async () => {
    const fake = setUp(ENTITLED, { sync_now: () => ({ pushed: 4, verdicts_applied: 2, detached: 0, failure: null }) });
    await screen.findByText("ada@site.test");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Sync now" })));
    expect(screen.getByText("Sent 4, took back 2.")).toBeInTheDocument();
    expect(fake.callsOf("session")).toHaveLength(2);
  });

  it("shows a failed action's sentence and keeps the session as it was", async () => {
    const fake = setUp(ENTITLED, {
      refresh_session: () => {
        throw "Account synchronization is unavailable in Offline Edition.";
      },
    });
    await screen.findByText("ada@site.test");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Check account" })));
    expect(screen.getByRole("alert")).toHaveTextContent("Account synchronization is unavailable in Offline Edition.");
    expect(fake.callsOf("session")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Check account" })).toBeEnabled();
  });

  it("opens the site's security page for a new password", async () => {
    const fake = setUp(ENTITLED, { "plugin:opener|open_url": () => null });
    await screen.findByText("ada@site.test");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Change password" })));
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://site.test/settings/security" }]);
  });
});
