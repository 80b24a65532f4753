import { describe, expect, it } from "vitest";
import { initials } from "./AppSidebar";

describe("the account's initials", () => {
  it.each([
    [{ name: "ada byron lovelace", email: "ada@x.org" }, "AL"],
    [{ name: "Ada", email: "" }, "A"],
    [{ name: "  ", email: "bob@x.org" }, "B"],
    [{ name: "", email: "" }, "?"],
  ])("%o gives %s", (account, text) => expect(initials(account)).toBe(text));
});
