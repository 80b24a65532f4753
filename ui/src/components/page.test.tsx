import { describe, expect, it } from "vitest";
import { initials } from "@/layout/AppSidebar";
import { usageShare } from "./page";

describe("the usage ring's share", () => {
  it.each([
    [50, 200, 0.25],
    [300, 200, 1],
    [-5, 200, 0],
    [10, 0, 1],
    [10, -3, 1],
  ])("%d of %d is %d", (used, allocation, share) => expect(usageShare(used, allocation)).toBe(share));
});

describe("the account's initials", () => {
  it.each([
    [{ name: "ada byron lovelace", email: "ada@x.org" }, "AL"],
    [{ name: "Ada", email: "" }, "A"],
    [{ name: "  ", email: "bob@x.org" }, "B"],
    [{ name: "", email: "" }, "?"],
  ])("%o gives %s", (account, text) => expect(initials(account)).toBe(text));
});
