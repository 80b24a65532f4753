import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { beforeAll, describe, expect, it } from "vitest";
import { standInPointerEvents } from "@/test/pointer-events";
import { makeDocument } from "../model/document-fixture";
import { renderEditor } from "../frame/test-editor";
import { TRACK_HEADER_PX } from "../model/timeline-view";

// A 30 s clip at 30 fps; jsdom has no width, so without a stored zoom the timeline stays at level 2.
const KEY = `quesk.editor.view.${makeDocument().clip.id}`;
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null");
const playhead = () => screen.getByLabelText("Playhead and clip length").textContent?.split(" / ")[0];
const rulerAt = (px: number) =>
  fireEvent.pointerDown(screen.getByLabelText("Ruler"), { clientX: TRACK_HEADER_PX + px, button: 0, pointerId: 1 });

beforeAll(standInPointerEvents);

describe("the stored view of a clip", () => {
  it("opens at the playhead and zoom it was left at", () => {
    localStorage.setItem(KEY, JSON.stringify({ atMs: 5000, zoom: 3 }));
    renderEditor();
    expect(playhead()).toBe("00:00:05:00");
    // 24 px per second at level 3, scrolled to the playhead: 120 px in.
    rulerAt(48);
    expect(playhead()).toBe("00:00:07:00");
  });

  it("keeps the playhead shortly after it moves, and as the editor closes", async () => {
    renderEditor();
    rulerAt(60);
    await waitFor(() => expect(stored()).toEqual({ atMs: 5000, zoom: 2 }));
    rulerAt(24);
    cleanup();
    expect(stored()).toEqual({ atMs: 2000, zoom: 2 });
  });
});
