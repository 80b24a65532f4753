import { describe, expect, it } from "vitest";
import { guessPreset, isUnreachable, normalizeLink, siteName, spaceShortfall } from "./link-source";

describe("reading a typed link", () => {
  it.each([
    ["youtube.com/watch?v=1", "https://youtube.com/watch?v=1"],
    ["  http://videos.example.org/v/2 ", "http://videos.example.org/v/2"],
    ["https://www.youtube.com/", null],
    ["https://youtube.com", null],
    ["https://youtube.com/?v=1", "https://youtube.com/?v=1"],
    ["ftp://files.example.com/v.mp4", null],
    ["javascript:alert(1)", null],
    ["http://localhost/video", null],
    ["https://videos.example.c0/v", null],
    ["", null],
  ])("%s", (typed, link) => expect(normalizeLink(typed)).toBe(link));
});

describe("naming the site and the failure", () => {
  it("names known sites and keeps the others", () => {
    expect(siteName("Youtube")).toBe("YouTube");
    expect(siteName("Generic")).toBe("Direct link");
    expect(siteName("google_drive")).toBe("Google Drive");
    expect(siteName("PeerTube")).toBe("PeerTube");
  });

  it("tells a check that did not get through from a refused link", () => {
    expect(isUnreachable("the downloader could not be started: No such file or directory")).toBe(true);
    expect(isUnreachable("Unable to download webpage: Connection Refused")).toBe(true);
    expect(isUnreachable("The read operation TIMED OUT")).toBe(true);
    expect(isUnreachable("QueskCut could not reach videos.example.org: this computer seems to be offline")).toBe(true);
    expect(isUnreachable("videos.example.org answered 404 Not Found: there is no video at that address.")).toBe(false);
    expect(isUnreachable("that link is a playlist")).toBe(false);
  });
});

describe("guessing the content type", () => {
  it("files a gaming recording by its category and frame rate", () => {
    expect(guessPreset({ categories: ["Gaming"], frameRate: 60 })).toEqual({
      preset: "gaming",
      reason: "the site files this under Gaming",
    });
  });

  it("needs more than one tag", () => {
    expect(guessPreset({ tags: ["comedy"] })).toBeNull();
  });

  it("keeps entertainment only when nothing else scores", () => {
    expect(guessPreset({ categories: ["Entertainment"] })?.preset).toBe("entertainment");
    expect(guessPreset({ categories: ["Entertainment"], tags: ["lecture"] })).toBeNull();
  });

  it("breaks a tie by the site's own filing, else makes no guess", () => {
    expect(guessPreset({ tags: ["tutorial", "music"], title: "Lecture: live at home" })).toBeNull();
    expect(guessPreset({ categories: ["Music"], tags: ["tutorial", "lecture"] })).toEqual({
      preset: "music",
      reason: "the site files this under Music",
    });
  });

  it("finds keywords in the title however it is written", () => {
    expect(guessPreset({ title: "My_Morning-Routine vlog" })).toEqual({ preset: "vlog", reason: '"vlog" is in the name' });
  });
});

describe("the space a link needs", () => {
  it("warns of the shortfall only when three times the size does not fit", () => {
    const gigabyte = 1024 ** 3;
    expect(spaceShortfall(2 * gigabyte, gigabyte)).toBe(gigabyte);
    expect(spaceShortfall(4 * gigabyte, gigabyte)).toBeNull();
    expect(spaceShortfall(gigabyte, null)).toBeNull();
    expect(spaceShortfall(null, gigabyte)).toBeNull();
  });
});
