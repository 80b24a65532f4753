import { IDBFactory } from "fake-indexeddb";
import { act, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { followSection, makeDocument } from "../../model/document-fixture";
import { renderPanel, TestCommands } from "../../frame/test-editor";
import { StageFollow } from "./StageFollow";

const picture = { left: -100, top: 0, width: 400, height: 225 };

function stageAt(sourceMs: number) {
  const base = makeDocument();
  const document = makeDocument({
    follow: followSection({ showMarker: true }),
    frame: { ...base.frame, marker: { paths: [[{ timeMs: 2000, x: 0.5, y: 0.5, size: 0.1 }]] } },
  });
  return renderPanel(
    <TestCommands>
      <StageFollow at={{ picture, sourceMs }} />
    </TestCommands>,
    {
      document,
      answers: {
        subject_track: () => ({
          samples: [
            { at_ms: 12_000, rect: { x: 0.25, y: 0.2, width: 0.1, height: 0.2 }, state: "tracked" },
            { at_ms: 12_100, rect: { x: 0.35, y: 0.2, width: 0.1, height: 0.2 }, state: "unsure" },
          ],
          rate: 30,
          cuts: [],
        }),
      },
    },
  );
}

const followedBox = () => document.querySelector<HTMLElement>("[data-slot=followed-box]");

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("what is followed, on the stage", () => {
  it("draws the tracked box where the recording lies, sure or not, and hides it when the indicator is off", async () => {
    const { store } = stageAt(12_080);
    await vi.waitFor(() => expect(followedBox()).not.toBeNull());
    expect(followedBox()).toHaveAttribute("data-sure", "false");
    expect(followedBox()).toHaveAttribute("title", "Person");
    const { left, top, width, height } = followedBox()!.style;
    // Between the samples at 12,000 and 12,100 ms: x 0.33 of a 400 px picture placed 100 px left of the stage.
    expect([left, top, width, height].map(parseFloat)).toEqual([expect.closeTo(32, 6), 45, 40, 45]);
    act(() => store.showFollowIndicator(false));
    expect(followedBox()).toBeNull();
  });

  it("draws the tracking marker as a ring 0.08 of the picture's smaller side across", () => {
    stageAt(12_000);
    const marker = document.querySelector<HTMLElement>("[data-slot=tracking-marker]")!;
    expect(marker.style).toMatchObject({ left: "100px", top: "112.5px", width: "18px", height: "18px", borderWidth: "1.8px" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
