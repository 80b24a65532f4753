import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SEARCH_WAIT_MS } from "@/layout/search";
import type { JobState, ProjectRow, ProjectsPage, QueueStatus } from "@/lib/bridge/types";
import type { Downloads } from "@/lib/project-rows";
import type { FakeBridge } from "@/test/fake-bridge";
import { jobSummary, projectRow } from "@/test/records";
import { installLiveBridge, NO_QUEUE, renderScreen } from "@/test/render-screen";
import { pick } from "@/test/select";
import { ProjectsScreen } from "./ProjectsScreen";

const DAY = 86_400_000;

function row(n: number, state: JobState = "completed", clips = 2): ProjectRow {
  return projectRow({
    id: `p${n}`,
    name: `Talk ${n}`,
    created_at_ms: Date.UTC(2024, 0, 1) + n * DAY,
    preset: "podcast",
    clips_count: clips,
    job: jobSummary({ state }),
  });
}

const twentyFive = Array.from({ length: 25 }, (_, at) => row(at + 1));
const counts = (all: number) => ({ all, processing: 0, completed: all, failed: 0 });

// Answers a page the way the library does: name search, then the page, held at the last one.
function library(rows: ProjectRow[]) {
  return ({ asked }: Record<string, unknown>): ProjectsPage => {
    const { query, page, per_page } = asked as { query: string; page: number; per_page: number };
    const kept = rows.filter((project) => project.name.toLowerCase().includes(query.trim().toLowerCase()));
    const last = Math.max(0, Math.ceil(kept.length / per_page) - 1);
    const used = Math.min(page, last);
    return { projects: kept.slice(used * per_page, (used + 1) * per_page), total: kept.length, counts: counts(rows.length) };
  };
}

let fake: FakeBridge;

/** The bridge this test's screen talks to; the live job state starts with `queue`. */
function installFakeBridge(answers: Parameters<typeof installLiveBridge>[0], queue: QueueStatus = NO_QUEUE) {
  fake = installLiveBridge({ job_queue: () => queue, ...answers });
  return fake;
}

let changes = 0;

/** A job event that tells every screen the projects may have changed. */
const revise = () =>
  act(async () =>
    fake.emit("job:progress", { project_id: `other-${++changes}`, state: "validating", progress: null, provisional: false }),
  );

async function show({ downloads = {} }: { downloads?: Downloads } = {}) {
  const view = renderScreen(<ProjectsScreen />);
  await act(async () => {
    for (const [id, fraction] of Object.entries(downloads)) {
      fake.emit("job:download", { project_id: id, downloaded: 0, total: null, fraction });
    }
  });
  return view;
}

const asked = (fake: FakeBridge) => fake.callsOf("list_projects_page").map((args) => args?.asked);
const lastAsked = (fake: FakeBridge) => asked(fake).at(-1);
const cardNames = () =>
  screen
    .queryAllByRole("button")
    .filter((b) => b.dataset.slot === "project-card")
    .map((b) => b.querySelector(".font-medium")?.textContent);
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

afterEach(() => vi.useRealTimers());

describe("the projects list", () => {
  it("asks for the first page of all projects, newest first, twelve at a time", async () => {
    const fake = installFakeBridge({ list_projects_page: library(twentyFive), queued_projects: () => [] });
    await show();
    expect(await screen.findByText("Showing 1 to 12 of 25 projects")).toBeInTheDocument();
    expect(asked(fake)).toEqual([{ tab: "all", query: "", sort: "latest", page: 0, per_page: 12, with_clips: false }]);
    expect(cardNames()).toEqual(twentyFive.slice(0, 12).map((project) => project.name));
  });

  it("pages older and newer, each disabled at its end", async () => {
    const fake = installFakeBridge({ list_projects_page: library(twentyFive), queued_projects: () => [] });
    await show();
    await screen.findByText("Showing 1 to 12 of 25 projects");
    expect(screen.getByRole("button", { name: "Newer" })).toBeDisabled();
    await press("Older");
    expect(screen.getByText("Showing 13 to 24 of 25 projects")).toBeInTheDocument();
    await press("Older");
    expect(screen.getByText("Showing 25 to 25 of 25 projects")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Older" })).toBeDisabled();
    await press("Newer");
    expect(asked(fake).map((question) => (question as { page: number }).page)).toEqual([0, 1, 2, 1]);
  });

  it("counts rows from the last page there is when the asked page is beyond it", async () => {
    const fake = installFakeBridge({ list_projects_page: library(twentyFive), queued_projects: () => [] });
    await show();
    await screen.findByText("Showing 1 to 12 of 25 projects");
    await press("Older");
    await press("Older");
    // Twelve projects went elsewhere: the library answers its last page, the second.
    fake.answers.list_projects_page = library(twentyFive.slice(0, 13));
    await revise();
    expect(await screen.findByText("Showing 13 to 13 of 13 projects")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Older" })).toBeDisabled();
    await press("Newer");
    expect(lastAsked(fake)).toMatchObject({ page: 0 });
  });

  it("shows no pager when everything fits on one page", async () => {
    installFakeBridge({ list_projects_page: library(twentyFive.slice(0, 12)), queued_projects: () => [] });
    await show();
    await screen.findByText("Talk 12");
    expect(screen.queryByRole("navigation", { name: "Pages" })).not.toBeInTheDocument();
  });

  it("sends the search once the typing stops, from the first page", async () => {
    vi.useFakeTimers();
    const fake = installFakeBridge({ list_projects_page: library(twentyFive), queued_projects: () => [] });
    await show();
    await act(() => vi.advanceTimersByTimeAsync(0));
    await press("Older");
    const search = screen.getByRole("searchbox", { name: "Search projects…" });
    fireEvent.change(search, { target: { value: "Talk 1" } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS - 1));
    fireEvent.change(search, { target: { value: "Talk 2" } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS));
    expect(asked(fake)).toEqual([
      { tab: "all", query: "", sort: "latest", page: 0, per_page: 12, with_clips: false },
      { tab: "all", query: "", sort: "latest", page: 1, per_page: 12, with_clips: false },
      { tab: "all", query: "Talk 2", sort: "latest", page: 0, per_page: 12, with_clips: false },
    ]);
    expect(cardNames()).toEqual(["Talk 2", "Talk 20", "Talk 21", "Talk 22", "Talk 23", "Talk 24", "Talk 25"]);
  });

  it.each([
    ["a tab", () => act(async () => fireEvent.mouseDown(screen.getByRole("tab", { name: /Completed/ }))), { tab: "completed" }],
    ["the sort", () => pick("Sort", "Most clips"), { sort: "clips" }],
  ])("changing %s goes back to the first page", async (_case, change, expected) => {
    const fake = installFakeBridge({ list_projects_page: library(twentyFive), queued_projects: () => [] });
    await show();
    await screen.findByText("Showing 1 to 12 of 25 projects");
    await press("Older");
    await change();
    expect(lastAsked(fake)).toEqual({
      tab: "all",
      query: "",
      sort: "latest",
      per_page: 12,
      with_clips: false,
      ...expected,
      page: 0,
    });
  });

  it("labels the tabs with the library's counts", async () => {
    installFakeBridge({
      list_projects_page: () => ({ projects: [row(1)], total: 1, counts: { all: 9, processing: 2, completed: 4, failed: 3 } }),
      queued_projects: () => [],
    });
    await show();
    const tabs = await screen.findByRole("tablist", { name: "Project state" });
    expect(
      within(tabs)
        .getAllByRole("tab")
        .map((tab) => tab.textContent),
    ).toEqual(["All9", "Processing2", "Completed4", "Failed3"]);
  });

  it("shows only the answer to the latest question", async () => {
    let answerFirst: (page: ProjectsPage) => void = () => undefined;
    const fake = installFakeBridge({
      list_projects_page: () => new Promise<ProjectsPage>((resolve) => (answerFirst = resolve)),
      queued_projects: () => [],
    });
    await show();
    fake.answers.list_projects_page = () => ({ projects: [row(2)], total: 1, counts: counts(1) });
    await revise();
    await screen.findByText("Talk 2");
    await act(async () => answerFirst({ projects: [row(1)], total: 1, counts: counts(1) }));
    expect(cardNames()).toEqual(["Talk 2"]);
  });

  it("hands a failure to the root and clears it with the next answer", async () => {
    const failure = "could not read the library directory /data/library: Permission denied";
    const fake = installFakeBridge({
      list_projects_page: () => {
        throw failure;
      },
      queued_projects: () => [],
      // Only the list reads the library here.
      library_digest: () => new Promise(() => undefined),
    });
    await show();
    expect(await screen.findByTestId("library-failure")).toHaveTextContent(failure);
    fake.answers.list_projects_page = library(twentyFive);
    await revise();
    await screen.findByText("Talk 1");
    expect(screen.queryByTestId("library-failure")).not.toBeInTheDocument();
  });

  it.each([
    ["with a search in force", counts(4), "Nothing matches", "Try another filter, or clear the search."],
    [
      "in an empty library",
      counts(0),
      "Nothing here yet",
      "Pick a recording and QueskCut will find the moments worth posting. It is all cut on this machine.",
    ],
  ])("says why the list is empty %s", async (_case, libraryCounts, title, text) => {
    vi.useFakeTimers();
    installFakeBridge({
      list_projects_page: () => ({ projects: [], total: 0, counts: libraryCounts }),
      queued_projects: () => [],
    });
    await show();
    await act(() => vi.advanceTimersByTimeAsync(0));
    if (libraryCounts.all > 0) {
      fireEvent.change(screen.getByRole("searchbox"), { target: { value: "zebra" } });
      await act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS));
    }
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByRole("tablist") !== null).toBe(libraryCounts.all > 0);
  });

  it("clears the filters back to all projects, no search, the first page", async () => {
    vi.useFakeTimers();
    const fake = installFakeBridge({
      list_projects_page: () => ({ projects: [], total: 0, counts: counts(4) }),
      queued_projects: () => [],
    });
    await show();
    await act(() => vi.advanceTimersByTimeAsync(0));
    await act(async () => fireEvent.mouseDown(screen.getByRole("tab", { name: /Failed/ })));
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "zebra" } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_WAIT_MS));
    await press("Clear filters");
    expect(lastAsked(fake)).toEqual({ tab: "all", query: "", sort: "latest", page: 0, per_page: 12, with_clips: false });
    expect(screen.getByRole("searchbox")).toHaveValue("");
  });
});

describe("a project card", () => {
  const fetching: ProjectRow = {
    ...row(1, "queued", 0),
    name: "Linked talk",
    source_site: "example.org",
    job: { ...row(1).job, state: "queued", fetch_started_at_ms: Date.now() - 10_000 },
  };

  it.each<[string, ProjectRow, Downloads, string, string]>([
    ["a finished project counts its clips", row(1, "completed", 3), {}, "Completed", "3 clips"],
    ["one clip is one", row(1, "completed", 1), {}, "Completed", "1 clip"],
    ["a finished project without clips", row(1, "completed", 0), {}, "Completed", "No clips"],
    ["a failed project", row(1, "failed", 0), {}, "Failed", "No clips"],
    ["a queued project has no progress yet", row(1, "queued", 0), {}, "Queued", "0%"],
    ["a download without a fraction yet", fetching, { p1: null }, "Fetching", "0%"],
    ["a running project shows its stage's share", row(1, "transcribing", 0), {}, "Transcribing", "50%"],
  ])("%s", async (_case, project, downloads, badge, right) => {
    installFakeBridge({
      list_projects_page: () => ({ projects: [project], total: 1, counts: counts(1) }),
      queued_projects: () => [],
    });
    const view = await show({ downloads });
    const card = await screen.findByRole("button", { name: new RegExp(project.name) });
    expect(card.querySelector("[data-slot=state-badge]")).toHaveTextContent(badge);
    expect(card).toHaveTextContent(right);
    const active = !["Completed", "Failed"].includes(badge);
    expect(within(card).queryByRole("progressbar", { name: `Processing ${project.name}` }) !== null).toBe(active);
    fireEvent.click(card);
    expect(view.navigate).toHaveBeenCalledWith({ name: "project", id: "p1" });
  });

  it("shows the grid form with preset, clip count and the progress bar", async () => {
    installFakeBridge({
      list_projects_page: () => ({ projects: [row(1, "rendering", 0), row(2, "completed", 4)], total: 2, counts: counts(2) }),
      queued_projects: () => [],
    });
    await show();
    await screen.findByText("Talk 1");
    await press("Grid view");
    const [running, done] = screen.getAllByRole("button").filter((b) => b.dataset.slot === "project-card");
    expect(within(running).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "88");
    expect(done).toHaveTextContent(/Podcast · 4 clips · /);
    expect(within(done).queryByRole("progressbar")).not.toBeInTheDocument();
  });
});

describe("the waiting list", () => {
  const waiting = [row(1, "queued", 0), row(2, "queued", 0), row(3, "queued", 0)];
  const queue: QueueStatus = { running: "p9", waiting: ["p1", "p2", "p3"] };

  async function showQueue(more: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
    const fake = installFakeBridge(
      {
        list_projects_page: () => ({ projects: [], total: 0, counts: counts(0) }),
        queued_projects: () => waiting,
        reorder_queue: ({ ids }) => ({ running: "p9", waiting: ids }),
        cancel_job: () => null,
        ...more,
      },
      queue,
    );
    await show();
    return fake;
  }

  /** How often the queue is asked for again after `action`: once each time the user changed it. */
  async function queueRefreshes(fake: FakeBridge, action: () => Promise<unknown>) {
    const before = fake.callsOf("job_queue").length;
    await action();
    return fake.callsOf("job_queue").length - before;
  }

  it("lists the waiting projects by position and offers only the moves there are", async () => {
    await showQueue();
    expect(await screen.findByRole("heading", { name: "3 projects waiting · one runs at a time" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Run Talk 1 sooner" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Run Talk 1 later" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Run Talk 3 later" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Run Talk 3 sooner" })).toBeEnabled();
  });

  it.each([
    ["Run Talk 2 sooner", ["p2", "p1", "p3"]],
    ["Run Talk 2 later", ["p1", "p3", "p2"]],
  ])("%s sends the whole new order and refreshes the queue", async (button, order) => {
    const fake = await showQueue();
    await screen.findByText("Talk 2");
    expect(await queueRefreshes(fake, () => press(button))).toBe(1);
    expect(fake.callsOf("reorder_queue")).toEqual([{ ids: order }]);
  });

  it("changes nothing when reordering fails", async () => {
    const fake = await showQueue({
      reorder_queue: () => {
        throw "An update is being installed. Try again after it finishes.";
      },
    });
    await screen.findByText("Talk 2");
    expect(await queueRefreshes(fake, () => press("Run Talk 2 sooner"))).toBe(0);
  });

  it.each([
    ["taken out", () => null],
    [
      "already gone",
      () => {
        throw "That job is not running.";
      },
    ],
  ])("refreshes the queue after a project is %s", async (_case, answer) => {
    const fake = await showQueue({ cancel_job: answer });
    await screen.findByText("Talk 3");
    expect(await queueRefreshes(fake, () => press("Take Talk 3 out of the queue"))).toBe(1);
    expect(fake.callsOf("cancel_job")).toEqual([{ id: "p3" }]);
  });

  it("asks again when the queue changes and shows nothing once it is empty", async () => {
    const fake = await showQueue();
    await screen.findByText("Talk 1");
    const asked = fake.callsOf("queued_projects").length;
    fake.answers.queued_projects = () => [];
    await act(async () => fake.emit("queue:changed", { running: "p1", waiting: [] }));
    expect(screen.queryByRole("heading", { name: /waiting/ })).not.toBeInTheDocument();
    expect(fake.callsOf("queued_projects")).toHaveLength(asked + 1);
  });
});
