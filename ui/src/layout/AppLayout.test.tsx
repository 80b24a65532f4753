import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { Screen } from "@/navigation/screens";
import type { ProjectRow } from "@/lib/bridge/types";
import { SERVICE_ADDRESS } from "@/lib/config";
import { installFakeBridge } from "@/test/fake-bridge";
import { jobSummary, projectRow } from "@/test/records";
import { OFFLINE, renderLayout } from "@/test/render-layout";

const entries = () =>
  within(screen.getByRole("navigation", { name: "Main" }))
    .getAllByRole("link")
    .map((link) => link.textContent);

const notice = (id: string, finished_at_ms: number): ProjectRow =>
  projectRow({
    id,
    name: `Run ${id}`,
    preset: "default",
    clips_count: 2,
    job: jobSummary({ state: "completed", started_at_ms: 0, finished_at_ms }),
  });

// The entries every edition shows, before and after the account's own.
const CREATING = ["Dashboard", "Projects", "Media", "Templates", "Brand Kit"];
const FINDING_HELP = ["Exports", "Support", "Help", "Settings"];

describe("the sidebar", () => {
  it.each([
    ["this edition", OFFLINE, [...CREATING, ...FINDING_HELP]],
    [
      "an edition with account services",
      { ...OFFLINE, account_sync: true },
      [...CREATING, "Posting", "Analytics", ...FINDING_HELP],
    ],
  ])("lists the entries of %s in order, with the account menu in the footer", async (_, capabilities, shown) => {
    installFakeBridge({ account_preferences: () => ({}) });
    const { navigate } = renderLayout({ capabilities });
    expect(entries()).toEqual(shown);
    // Without a name or an address the avatar shows a question mark.
    const menu = screen.getByRole("button", { name: "Account menu" });
    expect(within(menu).getByText("?")).toBeInTheDocument();
    fireEvent.keyDown(menu, { key: "Enter" });
    const items = await screen.findAllByRole("menuitem");
    expect(items.map((item) => item.textContent?.trim())).toEqual(["Account", "Settings"]);
    fireEvent.click(items[0]);
    expect(navigate).toHaveBeenLastCalledWith({ name: "settings", tab: "account" });
  });

  it.each<[Screen, string]>([
    [{ name: "home" }, "Dashboard"],
    [{ name: "new" }, "Projects"],
    [{ name: "project", id: "p" }, "Projects"],
    [{ name: "template", id: "t" }, "Templates"],
    [{ name: "settings", tab: "storage" }, "Settings"],
  ])("marks the entry of %o as the current page", (current, entry) => {
    installFakeBridge({ account_preferences: () => ({}) });
    renderLayout({ screen: current });
    const active = screen.getAllByRole("link").filter((link) => link.getAttribute("aria-current") === "page");
    expect(active.map((link) => link.textContent)).toEqual([entry]);
  });

  it("navigates by click and by key", () => {
    installFakeBridge({ account_preferences: () => ({}) });
    const { navigate } = renderLayout();
    fireEvent.click(screen.getByRole("link", { name: "Media" }));
    fireEvent.keyDown(screen.getByRole("link", { name: "Settings" }), { key: "Enter" });
    expect(navigate.mock.calls).toEqual([[{ name: "media" }], [{ name: "settings", tab: undefined }]]);
  });

  const WINDOW = { window: true, page_chooses: false, page_asks: false };
  const BROWSER = { window: false, page_chooses: true, page_asks: true };
  it.each([
    ["in the window, through the opener", WINDOW, true, true, "opener", false],
    ["in a browser, in a new tab", BROWSER, true, true, "tab", false],
    ["nowhere when the opener fails: the address is shown", WINDOW, false, true, "opener", true],
    ["nowhere when the browser blocks the tab: the address is shown", BROWSER, true, false, "tab", true],
  ])("opens Help and Support %s", async (_, facilities, openerWorks, tabOpens, way, addressShown) => {
    const opened: string[] = [];
    installFakeBridge({
      account_preferences: () => ({}),
      "plugin:app|facilities": () => facilities,
      "plugin:opener|open_url": ({ url }) => {
        opened.push(`opener ${url}`);
        if (!openerWorks) throw "No program on this computer could open the link (xdg-open ended with code 3).";
        return null;
      },
    });
    const tab = { opener: window } as unknown as Window;
    const open = vi.spyOn(window, "open").mockImplementation((url) => {
      opened.push(`tab ${String(url)}`);
      return tabOpens ? tab : null;
    });
    try {
      renderLayout();
      // One by click, one by key; where neither way works, the address shows until the dialog is closed.
      for (const [entry, press, page] of [
        ["Help", (link: HTMLElement) => fireEvent.click(link), "help"],
        ["Support", (link: HTMLElement) => fireEvent.keyDown(link, { key: "Enter" }), "support"],
      ] as const) {
        opened.length = 0;
        await act(async () => press(screen.getByRole("link", { name: entry })));
        expect(opened).toEqual([`${way} ${SERVICE_ADDRESS}/${page}`]);
        const address = screen.queryByRole("textbox", { name: "The page's address" });
        if (!addressShown) {
          expect(address).toBeNull();
          continue;
        }
        expect(address).toHaveValue(`${SERVICE_ADDRESS}/${page}`);
        await act(async () => fireEvent.keyDown(address!, { key: "Escape" }));
        expect(screen.queryByRole("dialog")).toBeNull();
      }
      if (tabOpens && way === "tab") expect(tab.opener).toBeNull();
    } finally {
      open.mockRestore();
    }
  });
});

describe("the notifications", () => {
  it("counts notices newer than the seen time as unread until the menu opens", async () => {
    installFakeBridge({ account_preferences: () => ({ notifications_seen_at: 150 }) });
    renderLayout({ notices: [notice("a", 100), notice("b", 200), notice("c", 300), notice("d", 400)] });
    const bell = await screen.findByRole("button", { name: "Notifications, 3 unread" });
    fireEvent.keyDown(bell, { key: "Enter" });
    expect(await screen.findByText("3 new")).toBeInTheDocument();
    expect(screen.getByText("Run b is ready")).toBeInTheDocument();
    expect(screen.getAllByText("2 clips")).toHaveLength(4);
    // The open menu hides the rest of the page from assistive technology.
    expect(screen.getByRole("button", { name: "Notifications", hidden: true })).toBeInTheDocument();
  });

  it("counts every notice as unread when the preferences cannot be read", async () => {
    installFakeBridge({
      account_preferences: () => {
        throw "This account service is unavailable in Offline Edition.";
      },
    });
    renderLayout({ notices: [notice("a", 100), notice("b", 200)] });
    expect(await screen.findByRole("button", { name: "Notifications, 2 unread" })).toBeInTheDocument();
  });

  it("tells of an export the program's closing stopped, from when the next start found it, and leads to the exports", async () => {
    installFakeBridge({ account_preferences: () => ({ notifications_seen_at: 150 }) });
    const stopped = { project: "p", project_name: "long take", folder: "/v/exports/p/17", started_at_ms: 17, found_at_ms: 300 };
    const { navigate } = renderLayout({ notices: [notice("a", 100), notice("b", 200)], stoppedExports: [stopped] });
    const bell = await screen.findByRole("button", { name: "Notifications, 2 unread" });
    fireEvent.keyDown(bell, { key: "Enter" });
    const titles = (await screen.findAllByText(/is ready$|was stopped$/)).map((title) => title.textContent);
    expect(titles).toEqual(["The export of long take was stopped", "Run b is ready", "Run a is ready"]);
    expect(screen.getByText("QueskCut closed while it ran. Export the clips again; what it had written is in /v/exports/p/17.")).toBeInTheDocument();
    fireEvent.click(screen.getByText("The export of long take was stopped"));
    expect(navigate).toHaveBeenCalledWith({ name: "exports" });
  });

  it("names no folder for a stopped export whose folder is gone", async () => {
    installFakeBridge({ account_preferences: () => ({ notifications_seen_at: 0 }) });
    const stopped = { project: "p", project_name: "long take", folder: null, started_at_ms: 17, found_at_ms: 300 };
    renderLayout({ stoppedExports: [stopped] });
    fireEvent.keyDown(await screen.findByRole("button", { name: "Notifications, 1 unread" }), { key: "Enter" });
    expect(await screen.findByText("QueskCut closed while it ran. Export the clips again.")).toBeInTheDocument();
  });
});
