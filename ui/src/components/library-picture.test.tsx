import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MAKING_PLAYABLE_TEXT, PlayableVideo, SheetThumbnail } from "./library-picture";

describe("a library video", () => {
  it.each<[string, (() => Promise<string>) | null, string | null, boolean]>([
    [
      "plays a copy made for the page when the page cannot play the file",
      () => Promise.resolve("/asset/proxy.mp4"),
      "/asset/proxy.mp4",
      false,
    ],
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

describe("a sheet's thumbnail", () => {
  const sheet = { columns: 10, rows: 1 };
  it.each<[string, string | null, typeof sheet | null, boolean, boolean]>([
    ["shows the middle frame of a sheet at its address", "/asset/thumbnails.jpg", sheet, false, true],
    ["falls back without an address", null, sheet, false, false],
    ["falls back without a layout", "/asset/thumbnails.jpg", null, false, false],
    ["falls back when the picture named does not load", "/asset/thumbnails.jpg", sheet, true, false],
  ])("%s", (_case, url, layout, fails, framed) => {
    const { container } = render(<SheetThumbnail url={url} sheet={layout} fallback={<span>icon</span>} />);
    const picture = () => container.querySelector("img");
    if (fails) fireEvent.error(picture()!);
    expect(picture()?.getAttribute("src") ?? null).toBe(framed ? url : null);
    // The sixth of ten frames, from the left.
    if (framed) expect(picture()!.style.left).toBe("-500%");
    expect(screen.queryByText("icon") !== null).toBe(!framed);
  });
});
