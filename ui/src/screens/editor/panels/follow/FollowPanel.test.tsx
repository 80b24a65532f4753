import { IDBFactory } from "fake-indexeddb";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { followSection, makeDocument } from "../../model/document-fixture";
import type { ClipDocument } from "../../model/document";
import { renderPanel, TestCommands } from "../../frame/test-editor";
import { FollowPanel } from "./FollowPanel";
import { SubjectDialog } from "../../kit/follow/SubjectDialog";

const seen = { x: 0.2, y: 0.2, width: 0.2, height: 0.3, confidence: 0.9 };

function openFollow(document: ClipDocument = makeDocument()) {
  return renderPanel(
    <TestCommands>
      <FollowPanel />
      <SubjectDialog />
    </TestCommands>,
    {
      document,
      answers: {
        subjects_at: () => [seen],
        track_subject: () => ({ tracks: ["key-1"] }),
        subject_track: () => ({ samples: [], rate: 30, cuts: [] }),
      },
    },
  );
}

beforeEach(() => {
  vi.stubGlobal("indexedDB", new IDBFactory());
});

describe("following from the panel", () => {
  it("pins, takes the person the run saw, follows it and lists what is followed", async () => {
    const { store } = openFollow();
    expect(screen.getByText("Nothing is being followed.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Pin this moment to follow a subject" }));
    const dialog = await screen.findByRole("dialog", { name: "Follow a subject" });
    expect(within(dialog).getByRole("button", { name: "Follow" })).toHaveAttribute(
      "title",
      "Draw a box around what to follow first.",
    );
    fireEvent.click(await within(dialog).findByRole("button", { name: "Follow the person the run saw, number 1" }));
    expect(within(dialog).getByText("The run saw one person here:")).toBeInTheDocument();
    expect(within(dialog).getByText("1 box")).toBeInTheDocument();
    expect(within(dialog).getByText("Follows 5.0 s of the recording, inside the clip.")).toBeInTheDocument();

    fireEvent.click(within(dialog).getByRole("button", { name: "Follow" }));
    const followed = await screen.findByRole("region", { name: "What is followed" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(store.snapshot().undoing).toBe("following a subject");
    expect(within(followed).getByRole("listitem")).toHaveTextContent("Person Person · 1 box");
    expect(within(followed).getByText("From 00:00:10:00 to 00:00:15:00 of the recording.")).toBeInTheDocument();
  });

  it("steps the pin a frame at a time and says when it lies outside the clip", async () => {
    const { store, playback } = openFollow();
    act(() => store.pinSubject(12_000));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("00:00:02:00")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Next frame" }));
    expect(store.snapshot().subjectFollow.pinMs).toBe(12_033);
    expect(playback.state.playhead).toBeCloseTo(2033.3, 1);
    expect(within(dialog).getByText("00:00:02:01")).toBeInTheDocument();
    act(() => store.movePin(50_000));
    expect(within(dialog).getByText("Not in the clip")).toBeInTheDocument();
  });

  it("adds subjects up to four, then says so, and a removed one brings the button back", async () => {
    const { store } = openFollow();
    act(() => store.pinSubject(12_000));
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("button", { name: "Add a subject" }));
    for (let added = 1; added < 4; added++) fireEvent.click(within(dialog).getByRole("button", { name: "Add another subject" }));
    expect(store.snapshot().subjectFollow.draft.map((subject) => subject.id)).toEqual(["t1", "t2", "t3", "t4"]);
    expect(within(dialog).getByText("Up to 4 subjects are followed at once.")).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Stop following Something else 2" }));
    expect(within(dialog).getByRole("button", { name: "Add another subject" })).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(store.snapshot().subjectFollow.mode).toBe("idle");
  });
});

describe("what is followed", () => {
  const two = followSection({
    targets: [
      { ...followSection().targets[0], id: "t1", label: "Ana" },
      { ...followSection().targets[0], id: "t2", kind: "ball", anchors: [] },
    ],
    review: [{ target: "t2", range: { start: 10_000, end: 16_000 }, reason: "lost" }],
  });

  it("warns of a ball lost for most of the stretch and sends the settings as follow edits", () => {
    const { store } = openFollow(makeDocument({ follow: two }));
    expect(screen.getByText("Tracking needs correction · 1")).toBeInTheDocument();
    expect(screen.getByText(/^The tracker could not follow Ball for most of this\. A ball that is dribbled/)).toBeInTheDocument();
    expect(screen.getByRole("figure")).toHaveTextContent(/^The whole recording: the box is where the tracker had it/);
    const corrections = screen.getByRole("list", { name: "Where the tracking needs correction" });
    expect(within(corrections).getByRole("listitem")).toHaveTextContent("00:00:00:00–00:00:06:00 Lost sight of it · Ball");

    fireEvent.click(screen.getByRole("radio", { name: "Keep context" }));
    fireEvent.click(screen.getByRole("radio", { name: "Ana first" }));
    expect(screen.getByText("Ana, with the others where they fit beside it.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("radio", { name: "Ball" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Show the tracking marker in the video" }));
    expect(store.snapshot().history).toEqual([
      "framing what is followed",
      "framing what is followed together",
      "choosing who comes first",
      "showing the tracking marker",
    ]);
    expect(store.view().follow).toMatchObject({ style: "context", group: "priority", priority: "t2", showMarker: true });

    fireEvent.click(screen.getByRole("button", { name: "Stop the framing following" }));
    expect(store.view().follow).toBeNull();
    expect(screen.getByText("Nothing is being followed.")).toBeInTheDocument();
  });
});
