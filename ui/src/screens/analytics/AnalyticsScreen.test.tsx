import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ShellPlatformProvider } from "@/layout/platform";
import { installLiveBridge, renderScreen } from "@/test/render-screen";
import { AnalyticsScreen } from "./AnalyticsScreen";

const REFUSED = "the site refused this project: This account service is unavailable in Offline Edition.";

const figures = (days: number, clips_made: number) => ({
  days,
  has_connections: true,
  clips_made,
  report: { has_posts: false, totals: {}, deltas: {}, series: [], top: [], platforms: [] },
});

function show() {
  renderScreen(
    <ShellPlatformProvider entry="analytics" navigate={() => undefined}>
      <AnalyticsScreen />
    </ShellPlatformProvider>,
  );
}

describe("the analytics screen", () => {
  it("shows this edition's refusal, and asks again on Try again", async () => {
    const fake = installLiveBridge({
      account_analytics: () => {
        throw REFUSED;
      },
    });
    show();
    expect(await screen.findByText("Could not read the figures")).toBeInTheDocument();
    expect(screen.getByText(REFUSED)).toBeInTheDocument();
    await act(async () => fireEvent.click(screen.getByText("Try again")));
    expect(fake.callsOf("account_analytics")).toEqual([{ days: 30 }, { days: 30 }]);
  });

  it("drops the answer of a period that was left before it came", async () => {
    const pending: Record<number, (answer: unknown) => void> = {};
    installLiveBridge({
      account_analytics: ({ days }) => new Promise((resolve) => (pending[days as number] = resolve)),
    });
    show();
    await act(async () => undefined);
    fireEvent.keyDown(screen.getByRole("button", { name: "Last 30 days" }), { key: "Enter" });
    await act(async () => fireEvent.click(await screen.findByRole("menuitem", { name: "Last 90 days" })));
    await act(async () => pending[30](figures(30, 3)));
    expect(screen.queryByText(/made so far/)).not.toBeInTheDocument();
    expect(screen.getByLabelText("Loading the figures")).toBeInTheDocument();
    await act(async () => pending[90](figures(90, 1)));
    expect(screen.getByText("No posts in this window")).toBeInTheDocument();
    expect(screen.getByText(/^1 clip made so far/)).toBeInTheDocument();
  });
});
