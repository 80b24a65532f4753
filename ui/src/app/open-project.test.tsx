// The project page inside the application root: opened from the home screen,
// fed by the job events and fetched again whenever the root's revision rises.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { TopLevel } from "@/app/TopLevel";
import type { JobState, Project, ProjectRow } from "@/lib/bridge/types";
import { makeDocument } from "@/screens/editor/model/document-fixture";
import { installFakeBridge } from "@/test/fake-bridge";
import { clip, jobOptions, jobSummary, project, projectRow } from "@/test/records";
import { OFFLINE } from "@/test/render-layout";

vi.mock("sonner", async (original) => ({
  ...(await original<typeof import("sonner")>()),
  toast: { success: vi.fn(), error: vi.fn() },
}));

const ID = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

function record(state: JobState, clips: Project["clips"] = []): Project {
  return project({
    id: ID,
    name: "Talk",
    created_at_ms: Date.now(),
    source_path: "/videos/talk.mp4",
    source_filename: "talk.mp4",
    options: jobOptions({ preset: "podcast", caption_style: "spotlight", clip_count: 3 }),
    job: jobSummary({ state, source_duration_ms: 60_000 }),
    clips,
  });
}

const row = (shown: Project): ProjectRow =>
  projectRow({
    id: shown.id,
    name: shown.name,
    created_at_ms: shown.created_at_ms,
    preset: "podcast",
    clips_count: shown.clips.length,
    job: shown.job,
  });

beforeEach(() => vi.clearAllMocks());

async function openFromHome(stored: { project: Project }) {
  const fake = installFakeBridge({
    desktop_capabilities: () => OFFLINE,
    trouble_opening: () => null,
    safe_mode: () => false,
    account_preferences: () => ({}),
    job_queue: () => ({ running: null, waiting: [] }),
    library_digest: () => ({ recent: [row(stored.project)], notices: [], total: 1, clips_made: 0 }),
    get_project: () => stored.project,
    recovery_points: () => [],
    list_projects_page: () => ({ projects: [], total: 0, counts: { all: 0, processing: 0, completed: 0, failed: 0 } }),
    queued_projects: () => [],
  });
  render(<TopLevel />);
  fireEvent.click(await screen.findByRole("button", { name: /Talk/ }));
  await screen.findByRole("heading", { level: 1, name: "Talk" });
  return fake;
}

const emit = (fake: ReturnType<typeof installFakeBridge>, event: string, payload: unknown) =>
  act(async () => fake.emit(event, payload));

describe("the open project", () => {
  it("is fetched again when a job event raises the revision, and not for progress within a stage", async () => {
    const stored = { project: record("queued") };
    const fake = await openFromHome(stored);
    expect(screen.getByText("Waiting for a worker…")).toBeInTheDocument();

    stored.project = record("transcribing");
    await emit(fake, "job:progress", { project_id: ID, state: "transcribing", progress: 0.3, provisional: false });
    expect(await screen.findByText("Transcribing what is said…")).toBeInTheDocument();
    expect(screen.getByText("30%")).toBeInTheDocument();

    await emit(fake, "job:progress", { project_id: ID, state: "transcribing", progress: 0.4, provisional: false });
    expect(screen.getByText("40%")).toBeInTheDocument();
    expect(fake.callsOf("get_project")).toHaveLength(2);
  });

  it("shows the download while the source is fetched", async () => {
    const stored = { project: record("queued") };
    const fake = await openFromHome(stored);
    await emit(fake, "job:download", { project_id: ID, downloaded: 10, total: 100, fraction: 0.1 });
    expect(await screen.findByText("Fetching from the link…")).toBeInTheDocument();
  });

  it("tells the user when the job ends once asked to", async () => {
    const stored = { project: record("rendering") };
    const fake = await openFromHome(stored);
    fireEvent.click(screen.getByRole("button", { name: "Notify me when ready" }));
    expect(screen.getByRole("button", { name: "We’ll tell you when it’s ready" })).toBeInTheDocument();
    stored.project = record("completed", [clip({ rank: 1 })]);
    await emit(fake, "job:finished", stored.project);
    expect(toast.success).toHaveBeenCalledWith("Talk is ready", expect.objectContaining({ description: "1 clip to review." }));
    expect(await screen.findByRole("heading", { name: "1 clip, best first" })).toBeInTheDocument();
  });

  it("goes to the projects list once deleted", async () => {
    const stored = { project: record("failed") };
    const fake = await openFromHome(stored);
    fake.answers["plugin:dialog|message"] = () => true;
    fake.answers.delete_project = () => null;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Delete" })));
    expect(await screen.findByRole("heading", { name: "All projects" })).toBeInTheDocument();
    expect(fake.callsOf("library_digest")).toHaveLength(2);
  });

  it("opens a clip in the editor and comes back to the project", async () => {
    const stored = { project: record("completed", [clip({ rank: 2, title: "Best bit", path: "/clips/2.mp4" })]) };
    const fake = await openFromHome(stored);
    const document = makeDocument({ clip: { ...makeDocument().clip, rank: 2, title: "Best bit" } });
    Object.assign(fake.answers, {
      opening_project: () => null,
      project_opened: () => null,
      clip_spec: () => document,
      project_source: () => ({ path: "https://example.com/talk.mp4", on_disk: false, proxy: null }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Edit this clip" }));
    expect(screen.getByText("Opening the clip…")).toBeInTheDocument();
    expect(await screen.findByRole("button", { name: "Best bit" })).toBeInTheDocument();
    expect(screen.getByText("Saved")).toBeInTheDocument();
    expect(fake.callsOf("clip_spec")).toEqual([{ id: ID, rank: 2 }]);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(await screen.findByRole("heading", { level: 1, name: "Talk" })).toBeInTheDocument();
  });

  it("shows why a clip could not be opened", async () => {
    const stored = { project: record("completed", [clip({ rank: 2, title: "Best bit", path: "/clips/2.mp4" })]) };
    const fake = await openFromHome(stored);
    Object.assign(fake.answers, {
      opening_project: () => null,
      clip_spec: () => {
        throw "That clip was made before QueskCut could edit one. Run the project again.";
      },
      project_source: () => ({ path: "/videos/talk.mp4", on_disk: false, proxy: null }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Edit this clip" }));
    expect(
      await screen.findByText("That clip was made before QueskCut could edit one. Run the project again."),
    ).toBeInTheDocument();
    expect(fake.callsOf("project_opened")).toEqual([]);
  });
});
