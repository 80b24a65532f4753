import { describe, expect, it } from "vitest";
import type { Screen } from "@/navigation/screens";
import { screenAddress, screenAt } from "./screen-address";

const ID = "9abcfcad-af81-47d6-b2cd-da2cfce52876";

describe("a screen's address in the page", () => {
  it.each<[Screen, string]>([
    [{ name: "home" }, "#/"],
    [{ name: "exports" }, "#/exports"],
    [{ name: "project", id: ID }, `#/project/${ID}`],
    [{ name: "editor", id: ID, rank: 3 }, `#/editor/${ID}/3`],
    [{ name: "template", id: "builtin-podcast" }, "#/template/builtin-podcast"],
    [{ name: "settings" }, "#/settings"],
    [{ name: "settings", tab: "storage & folders" }, "#/settings/storage%20%26%20folders"],
  ])("%o is at %s and back", (screen, address) => {
    expect(screenAddress(screen)).toBe(address);
    expect(screenAt(address)).toEqual(screen);
  });

  it("keeps what was handed in passing out of the address", () => {
    expect(screenAddress({ name: "new", options: { preset: "podcast" } })).toBe("#/new");
    expect(screenAt("#/new")).toEqual({ name: "new" });
  });

  it.each(["", "#", "#/"])("%j is the home screen", (address) => expect(screenAt(address)).toEqual({ name: "home" }));

  it.each(["#/nowhere", "#/project", "#/project/a/b", "#/editor/x", "#/editor/x/-1", "#/project/<script>", "#/settings/%E0%A4%A", "#//"])(
    "%s names no screen",
    (address) => expect(screenAt(address)).toBeNull(),
  );
});
