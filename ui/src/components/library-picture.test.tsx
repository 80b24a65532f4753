import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { PlayableVideo } from "./library-picture";

describe("a library video", () => {
  it.each<[string, string | null, string[], boolean]>([
    ["turns to its proxy when the page cannot play the file", "/asset/proxy.mp4", ["/asset/proxy.mp4"], false],
    ["says it cannot play when the proxy fails too", "/asset/proxy.mp4", ["/asset/proxy.mp4", "/asset/proxy.mp4"], true],
    ["says it cannot play when there is no proxy", null, ["/asset/old.avi"], true],
  ])("%s", (_case, proxy, sources, unplayable) => {
    const onUnplayable = vi.fn();
    render(<PlayableVideo src="/asset/old.avi" proxy={proxy} onUnplayable={onUnplayable} aria-label="old camera.avi" />);
    const video = () => screen.getByLabelText("old camera.avi");
    expect(video().getAttribute("src")).toBe("/asset/old.avi");
    for (const source of sources) {
      fireEvent.error(video());
      expect(video().getAttribute("src")).toBe(source);
    }
    expect(onUnplayable).toHaveBeenCalledTimes(unplayable ? 1 : 0);
  });
});
