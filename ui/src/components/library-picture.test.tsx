import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MAKING_PLAYABLE_TEXT, PlayableVideo } from "./library-picture";

describe("a library video", () => {
  it.each<[string, (() => Promise<string>) | null, string | null, boolean]>([
    ["plays a copy made for the page when the page cannot play the file", () => Promise.resolve("/asset/proxy.mp4"), "/asset/proxy.mp4", false],
    ["says it cannot play when no copy can be made", () => Promise.reject(new Error("damaged")), null, true],
    ["says it cannot play when there is none to ask for", null, "/asset/old.avi", true],
  ])("%s", async (_case, fallback, playing, unplayable) => {
    const onUnplayable = vi.fn();
    render(<PlayableVideo src="/asset/old.avi" fallback={fallback} onUnplayable={onUnplayable} aria-label="old camera.avi" />);
    const video = () => screen.queryByLabelText("old camera.avi");
    expect(video()?.getAttribute("src")).toBe("/asset/old.avi");
    fireEvent.error(video()!);
    if (fallback) expect(screen.getByText(MAKING_PLAYABLE_TEXT)).toBeInTheDocument();
    await act(async () => undefined);
    if (playing) expect(video()?.getAttribute("src")).toBe(playing);
    expect(onUnplayable).toHaveBeenCalledTimes(unplayable ? 1 : 0);
    if (playing === "/asset/proxy.mp4") {
      fireEvent.error(video()!);
      expect(onUnplayable).toHaveBeenCalledOnce();
    }
  });
});
