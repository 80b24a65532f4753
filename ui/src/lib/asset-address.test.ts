import { describe, expect, it } from "vitest";
import { loopbackAddress, withLoopbackAddresses } from "./asset-address";

describe("loopbackAddress", () => {
  it.each([
    ["an asset address", "asset://localhost/%2Fclips%2Fa%20b.mp4", "/asset/%2Fclips%2Fa%20b.mp4"],
    ["a loopback address", "/asset/%2Fclips%2Fa.mp4", "/asset/%2Fclips%2Fa.mp4"],
    ["a web address", "https://example.com/a.mp4", "https://example.com/a.mp4"],
    ["another host", "asset://elsewhere/%2Fa.mp4", "asset://elsewhere/%2Fa.mp4"],
  ])("reads %s", (_label, address, loaded) => {
    expect(loopbackAddress(address)).toBe(loaded);
  });
});

it("turns every file address of a document and leaves the rest", () => {
  const document = {
    media: [{ url: "asset://localhost/%2Fm.mp4", proxyUrl: "asset://localhost/%2Fp.mp4", thumbnailsUrl: null }],
    overlays: [{ url: "asset://localhost/%2Fo.png", text: "asset://localhost/%2Fkept" }],
    render: { url: "asset://localhost/%2Fc.mp4", coverUrl: "asset://localhost/%2Fc.jpg", working: false },
  };
  expect(withLoopbackAddresses(document)).toEqual({
    media: [{ url: "/asset/%2Fm.mp4", proxyUrl: "/asset/%2Fp.mp4", thumbnailsUrl: null }],
    overlays: [{ url: "/asset/%2Fo.png", text: "asset://localhost/%2Fkept" }],
    render: { url: "/asset/%2Fc.mp4", coverUrl: "/asset/%2Fc.jpg", working: false },
  });
});
