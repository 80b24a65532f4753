import { act, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { AccountStatus, Capabilities } from "@/lib/bridge/types";
import { OFFLINE } from "@/test/render-layout";
import { installLiveBridge, renderScreen } from "@/test/render-screen";
import { NewProjectPlace } from "./NewProjectPlace";

const CLOUD: Capabilities = { ...OFFLINE, cloud_ai: true };

type Plan = NonNullable<AccountStatus["entitlement"]>;

const plan = (active: boolean): Plan => ({
  status: active ? "active" : "past_due",
  plan: "Pro",
  active,
  balance: 100,
  reserved: 0,
  available: 100,
  used_this_cycle: 0,
  allocation: 100,
  checked_at_ms: 0,
});

const signedIn = (entitlement: Plan | null): AccountStatus => ({
  host: "https://queskcut.test",
  account: { name: "Ann", email: "ann@example.com" },
  entitlement,
  signed_in: true,
});

describe("the new project screen among the others", () => {
  it.each<[string, Capabilities, () => AccountStatus, boolean, boolean]>([
    ["this edition never asks for the account and offers no suggestion", OFFLINE, () => signedIn(plan(true)), false, false],
    ["an account whose plan is in force is offered suggestions", CLOUD, () => signedIn(plan(true)), true, true],
    ["a plan not in force is offered none", CLOUD, () => signedIn(plan(false)), true, false],
    ["an account without a plan is offered none", CLOUD, () => signedIn(null), true, false],
    [
      "a session that cannot be read offers none",
      CLOUD,
      () => {
        throw "the session could not be read";
      },
      true,
      false,
    ],
  ])("%s", async (_case, capabilities, session, asked, offered) => {
    const fake = installLiveBridge({ session });
    renderScreen(<NewProjectPlace screen={{ name: "new" }} />, { capabilities });
    // The session is answered without timers: one turn of the event loop settles it.
    await act(() => new Promise((settled) => setTimeout(settled, 0)));
    expect(fake.callsOf("session")).toHaveLength(asked ? 1 : 0);
    // The run options stay in the page while folded.
    expect(screen.queryByRole("button", { name: "Suggest", hidden: true }) !== null).toBe(offered);
  });
});
