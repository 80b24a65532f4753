import { describe, expect, it } from "vitest";
import { hashtagsOf } from "./wording";

describe("hashtags as typed", () => {
  it.each([
    { typed: "#one two", tags: ["one", "two"] },
    { typed: "one,two, ,#three", tags: ["one", "two", "three"] },
    { typed: "  ##twice  #  ", tags: ["twice"] },
    { typed: "", tags: [] },
  ])("$typed reads as $tags", ({ typed, tags }) => {
    expect(hashtagsOf(typed)).toEqual(tags);
  });
});
