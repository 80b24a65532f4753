import { describe, expect, it } from "vitest";
import * as records from "@/test/records";
import { installFakeBridge } from "@/test/fake-bridge";
import { loadProjectsWithClips, presetOf, uniqueProjects } from "./exports";

describe("pages of projects with clips", () => {
  it.each<[string, string | null, number, string | null]>([
    ["the first page of a longer list", null, 41, "1"],
    ["a middle page", "1", 41, "2"],
    ["a last page that is full", "1", 40, null],
    ["a last page that ends short", "2", 41, null],
  ])("%s", async (_case, cursor, total, next) => {
    installFakeBridge({ list_projects_page: () => ({ projects: [records.projectRow({ id: "a" })], total, counts: {} }) });
    expect((await loadProjectsWithClips(cursor, "")).next_cursor).toBe(next);
  });

  it("keeps the first of a project that comes twice", () => {
    const one = { id: "a", name: "first", clips: 1 };
    expect(uniqueProjects([one, { id: "b", name: "b", clips: 2 }, { ...one, name: "again" }])).toEqual([
      one,
      { id: "b", name: "b", clips: 2 },
    ]);
  });

  it("falls back to the first preset for an unknown id", () => {
    expect(presetOf("vhs").id).toBe("master");
  });
});
