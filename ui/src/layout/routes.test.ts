import { describe, expect, it } from "vitest";
import { type Route, routeTarget } from "./routes";

describe("routes", () => {
  it.each<[Route, ReturnType<typeof routeTarget>]>([
    [{ name: "home" }, { screen: { name: "home" } }],
    [{ name: "new-project" }, { screen: { name: "new" } }],
    [{ name: "new-project", editing: true }, { screen: { name: "edit-recording" } }],
    [{ name: "editor", projectId: "p", rank: 3 }, { screen: { name: "editor", id: "p", rank: 3 } }],
    [{ name: "export-settings" }, { screen: { name: "exports" } }],
    [{ name: "storage" }, { screen: { name: "settings", tab: "storage" } }],
    [{ name: "settings", tab: "account" }, { screen: { name: "settings", tab: "account" } }],
    [{ name: "project", id: "p" }, { screen: { name: "project", id: "p" } }],
    [{ name: "posting" }, { browser: "https://queskcut.com/settings/social" }],
    [{ name: "support" }, { browser: "https://queskcut.com/support" }],
    [{ name: "support", id: "42" }, { browser: "https://queskcut.com/support/42" }],
  ])("%o leads to %o", (route, target) => {
    expect(routeTarget(route)).toEqual(target);
  });
});
