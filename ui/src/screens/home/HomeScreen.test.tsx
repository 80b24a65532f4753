import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { JobState, LibraryDigest, ProjectRow } from "@/lib/bridge/types";
import type { Downloads } from "@/lib/project-rows";
import type { Screen } from "@/navigation/screens";
import { jobSummary, projectRow } from "@/test/records";
import { installLiveBridge, renderScreen } from "@/test/render-screen";
import { HomeScreen } from "./HomeScreen";

function row(id: string, name: string, state: JobState, clips_count: number): ProjectRow {
  return projectRow({
    id,
    name,
    created_at_ms: Date.now() - 5 * 60_000,
    preset: "podcast",
    clips_count,
    job: jobSummary({ state }),
  });
}

const digest = (recent: ProjectRow[], total = recent.length, clips_made = 0): LibraryDigest => ({
  recent,
  notices: [],
  total,
  clips_made,
});

/** The home screen over a library that answers `answer`, or never while it is null. */
async function show({
  accountName = "",
  answer = null,
  downloads = {},
}: { accountName?: string; answer?: LibraryDigest | null; downloads?: Downloads } = {}) {
  const fake = installLiveBridge({ library_digest: () => answer ?? new Promise(() => undefined) });
  const { navigate } = renderScreen(<HomeScreen accountName={accountName} />);
  await act(async () => {
    for (const [id, fraction] of Object.entries(downloads)) {
      fake.emit("job:download", { project_id: id, downloaded: 0, total: null, fraction });
    }
  });
  return { navigate };
}

const figure = () => within(screen.getByRole("region", { name: "Clips created" })).getByText(/^\d+$/).textContent;

describe("the home screen", () => {
  it.each([
    ["", "Welcome to QueskCut"],
    ["  Ada   Lovelace ", "Welcome back, Ada 👋"],
  ])("greets the account %j", async (accountName, greeting) => {
    await show({ accountName });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(greeting);
  });

  it("counts the clips made, 0 before the library answers", async () => {
    await show();
    expect(figure()).toBe("0");
    expect(screen.queryByText("Nothing here yet")).not.toBeInTheDocument();
    expect(screen.queryByText("View all")).not.toBeInTheDocument();
  });

  it("shows the recent projects as cards, with a fetch under way, and offers all of them", async () => {
    const { navigate } = await show({
      answer: digest([row("a", "Interview", "queued", 0), row("b", "Keynote", "completed", 3)], 7, 12),
      downloads: { a: 0.5 },
    });
    expect(figure()).toBe("12");
    const cards = within(screen.getByRole("region", { name: "Recent projects" }))
      .getAllByRole("button")
      .filter((button) => button.dataset.slot === "project-card");
    expect(cards.map((card) => card.querySelector("[data-slot=state-badge]")?.textContent)).toEqual(["Fetching", "Completed"]);
    expect(cards[1]).toHaveTextContent("3 clips");
    fireEvent.click(cards[1]);
    expect(navigate).toHaveBeenCalledWith({ name: "project", id: "b" });
    fireEvent.click(screen.getByRole("button", { name: "View all" }));
    expect(navigate).toHaveBeenCalledWith({ name: "projects" });
  });

  it("invites a first project in an empty library", async () => {
    const { navigate } = await show({ answer: digest([]) });
    expect(screen.getByRole("heading", { name: "Nothing here yet" })).toBeInTheDocument();
    expect(
      screen.getByText("Upload a podcast, an interview or a talk, and the engine will find the moments worth clipping."),
    ).toBeInTheDocument();
    expect(screen.queryByText("View all")).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Create your first project" }));
    expect(navigate).toHaveBeenCalledWith({ name: "new" });
  });

  it.each<[string, Screen]>([
    ["Start a project", { name: "new" }],
    ["Create project", { name: "new" }],
    ["Open the editor", { name: "edit-recording" }],
    ["Browse templates", { name: "templates" }],
  ])("%s leads to its screen", async (button, to) => {
    const { navigate } = await show({ answer: digest([]) });
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(navigate).toHaveBeenCalledWith(to);
  });
});
