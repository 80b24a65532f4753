import { act, fireEvent, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Clip, JobOptions, JobSummary, Project } from "@/lib/bridge/types";
import * as records from "@/test/records";
import { installLiveBridge, renderScreen } from "@/test/render-screen";
import { pick } from "@/test/select";
import { ProjectPage } from "./ProjectPage";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

function project({
  job = {},
  options = {},
  ...more
}: Omit<Partial<Project>, "job" | "options"> & { job?: Partial<JobSummary>; options?: Partial<JobOptions> } = {}): Project {
  return records.project({
    id: ID,
    name: "Talk",
    source_path: "/videos/talk.mp4",
    source_filename: "talk.mp4",
    options: records.jobOptions({ preset: "podcast", caption_style: "spotlight", clip_count: 5, ...options }),
    job: records.jobSummary({ state: "completed", started_at_ms: 1, finished_at_ms: 2, source_duration_ms: 95_000, ...job }),
    ...more,
  });
}

function clip(rank: number, more: Partial<Clip> = {}): Clip {
  return records.clip({
    rank,
    title: `Moment ${rank}`,
    path: `/clips/${rank}.mp4`,
    start_ms: rank * 10_000,
    end_ms: rank * 10_000 + 5_000,
    excerpt: `What was said at ${rank}`,
    rendered_at_ms: 50,
    ...more,
  });
}

const linked = (more: Parameters<typeof project>[0] = {}) =>
  project({ source_url: "https://www.youtube.com/watch?v=abc", source_site: "www.youtube.com", ...more });

type LiveEvent = [event: string, payload: unknown];

/** The page of `shown`, after the job events `events` arrived. */
async function show(
  shown: Project,
  events: LiveEvent[] = [],
  answers: Record<string, (args: Record<string, unknown>) => unknown> = {},
) {
  const fake = installLiveBridge({ recovery_points: () => [], ...answers });
  const onChanged = vi.fn();
  const page = (project: Project) => <ProjectPage project={project} onChanged={onChanged} />;
  const view = renderScreen(page(shown));
  // The live job state listens once its subscriptions are answered.
  await act(async () => undefined);
  await act(async () => {
    for (const [event, payload] of events) fake.emit(event, payload);
  });
  return { fake, props: { onChanged, navigate: view.navigate }, rerender: (project: Project) => view.rerender(page(project)) };
}

const button = (name: string) => screen.queryByRole("button", { name });
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));
const steps = () =>
  [...document.querySelectorAll("[data-step]")].map(
    (step) => `${step.textContent}${step.getAttribute("aria-current") === "step" ? " (current)" : ""}`,
  );

async function menuEntries() {
  const more = button("More for this project");
  if (!more) return [];
  fireEvent.keyDown(more, { key: "Enter" });
  return (await screen.findAllByRole("menuitem")).map((item) => item.textContent?.trim());
}

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.useRealTimers());

describe("the project page while the job is active", () => {
  it("shows a queued job waiting, with no figure yet and the clips it will make", async () => {
    await show(project({ job: { state: "queued", started_at_ms: null, finished_at_ms: null } }));
    expect(screen.getByRole("status")).toHaveTextContent(
      "Waiting for a worker…Processing starts as soon as a worker picks this run up.",
    );
    expect(screen.getByText("Queued for the next free worker. Nothing is lost while it waits.")).toBeInTheDocument();
    expect(screen.getByRole("progressbar", { name: "How far the run has got" })).not.toHaveAttribute("aria-valuenow");
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuetext", "Working");
    expect(steps()).toEqual([
      "Add video, done",
      "Analyze content, in progress (current)",
      "Generate clips, to come",
      "Finalize, to come",
    ]);
    expect(screen.getByText("Generating 5 clips")).toBeInTheDocument();
    expect(document.querySelector("[data-slot=placeholders]")?.children).toHaveLength(5);
    expect(screen.getByText("Not started")).toBeInTheDocument();
    expect([button("Stop"), button("Run again"), button("Delete")].map(Boolean)).toEqual([true, false, false]);
    expect(screen.queryByText("If something is wrong")).not.toBeInTheDocument();
  });

  it("shows a running job's live progress, stage and first look", async () => {
    await show(project({ job: { state: "rendering", progress: 0.1, finished_at_ms: null } }), [
      ["job:progress", { project_id: ID, state: "rendering", progress: 0.42, provisional: true }],
      ["job:preview", { project_id: ID, rank: 2, path: "/jobs/look.mp4" }],
    ]);
    expect(screen.getByRole("progressbar", { name: "How far the run has got" })).toHaveAttribute("aria-valuenow", "42");
    expect(screen.getByText("42%")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Rendering your clips…");
    expect(screen.getByText("Framing, captioning and rendering each clip…")).toBeInTheDocument();
    expect(steps()).toEqual([
      "Add video, done",
      "Analyze content, done",
      "Generate clips, done",
      "Finalize, in progress (current)",
    ]);
    expect(screen.getByText(/Taking a quick look first/)).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "A first look at clip 2" })).toBeInTheDocument();
    expect(document.querySelector("video")?.getAttribute("src")).toBe(`/asset/${encodeURIComponent("/jobs/look.mp4")}`);
  });

  it("shows a link project's download as fetching from its site", async () => {
    await show(linked({ source_path: "", job: { state: "queued", fetch_started_at_ms: Date.now() - 5_000 } }), [
      ["job:download", { project_id: ID, downloaded: 0, total: null, fraction: null }],
    ]);
    expect(screen.getByRole("status")).toHaveTextContent(
      "Fetching from YouTube…Processing starts on its own once the video is here.",
    );
    expect(screen.getByText("Fetching the video from YouTube. Analysis starts on its own once it is here.")).toBeInTheDocument();
    expect(steps()).toEqual([
      "Fetch video, in progress (current)",
      "Analyze content, to come",
      "Generate clips, to come",
      "Finalize, to come",
    ]);
    expect(screen.getByRole("progressbar", { name: "How far the run has got" })).not.toHaveAttribute("aria-valuenow");
  });

  it("counts the time since the engine started, second by second", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    await show(project({ job: { state: "transcribing", started_at_ms: 1_000_000 - 65_000, finished_at_ms: null } }));
    expect(screen.getByText("00:01:05")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(screen.getByText("00:01:06")).toBeInTheDocument();
  });

  it("says so while the running engine is silent, keeps the stage, and drops it when the engine is heard again", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const running = project({ job: { state: "transcribing", progress: 0.5, started_at_ms: 700_000, finished_at_ms: null } });
    const { fake } = await show(running, [["job:silent", { project_id: ID, silent_ms: 120_000 }]]);
    const notice = () => screen.queryByRole("status", { name: "The engine is silent" });
    expect(notice()).toHaveTextContent(
      "The engine has not answered for 2 minutes, so it may be stuck. It is left to run in case it recovers: " +
        "Stop ends it, and Run again resumes from the last finished stage.",
    );
    expect(screen.getByText("Transcribing what is said…")).toBeInTheDocument();
    expect(screen.getByRole("progressbar", { name: "How far the run has got" })).toHaveAttribute("aria-valuenow", "50");
    expect(button("Stop")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(notice()).toHaveTextContent("for 3 minutes");
    await act(async () => {
      fake.emit("job:progress", { project_id: ID, state: "transcribing", progress: 0.5, provisional: false });
    });
    expect(notice()).not.toBeInTheDocument();
  });

  it.each([
    ["the number chosen", {}, "Clips requested", "5"],
    ["the whole video", { clip_length: "full" }, "Clip requested", "1"],
    ["transcription off", { transcribe: false }, "Analysis quality", "Picture & sound"],
    ["transcription on", {}, "Analysis quality", "High"],
  ])("shows the figure for %s", async (_case, options, label, value) => {
    await show(project({ options, job: { state: "validating" } }));
    expect(screen.getByText(label).nextElementSibling).toHaveTextContent(value);
  });

  it("asks the root to tell the user when the job ends, and can take it back", async () => {
    await show(project({ job: { state: "validating" } }));
    fireEvent.click(screen.getByRole("button", { name: "Notify me when ready" }));
    expect(screen.getByRole("button", { name: "We’ll tell you when it’s ready" })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: "We’ll tell you when it’s ready" }));
    expect(screen.getByRole("button", { name: "Notify me when ready" })).toHaveAttribute("aria-pressed", "false");
  });

  it("stops the job and leaves the rest to the events", async () => {
    const { fake, props } = await show(project({ job: { state: "transcribing" } }), [], { cancel_job: () => null });
    await press("Stop");
    expect(fake.callsOf("cancel_job")).toEqual([{ id: ID }]);
    expect(props.onChanged).not.toHaveBeenCalled();
  });
});

describe("the project page after a run", () => {
  it.each([
    ["failed", "disk full while rendering", "Processing failed", "disk full while rendering"],
    ["failed", null, "Processing failed", "The engine did not say why."],
    ["cancelled", "Taken off the queue before it started.", "Stopped", "Taken off the queue before it started."],
  ] as const)("a %s job with the reason %j", async (state, reason, title, text) => {
    await show(project({ job: { state, failure_reason: reason } }));
    const alert = screen.getByRole("alert");
    expect(within(alert).getByRole("heading")).toHaveTextContent(title);
    expect(alert).toHaveTextContent(text);
    expect([button("Stop"), button("Run again"), button("Delete")].map(Boolean)).toEqual([false, true, true]);
    expect(screen.getByText("If something is wrong")).toBeInTheDocument();
  });

  it.each<[string, Project, string[], string[]]>([
    [
      "a completed project of the user's own file",
      project({ clips: [clip(1)] }),
      ["Delete"],
      ["Show the video on this computer"],
    ],
    [
      "a completed link project with its video",
      linked({ clips: [clip(1)] }),
      ["Remove the video", "Delete", "Open original"],
      ["Copy the link to the original", "Show the video on this computer"],
    ],
    [
      "a failed link project whose video was removed",
      linked({ source_removed_at_ms: 5, job: { state: "failed" } }),
      ["Fetch and run again", "Delete", "Open original"],
      ["Copy the link to the original"],
    ],
    [
      "a failed link project that never got its video",
      linked({ source_path: "", job: { state: "failed" } }),
      ["Fetch and run again", "Delete", "Open original"],
      ["Copy the link to the original"],
    ],
  ])("offers what fits %s", async (_case, shown, actions, entries) => {
    await show(shown);
    const offered = ["Stop", "Run again", "Fetch and run again", "Remove the video", "Delete", "Open original"].filter(button);
    expect(offered).toEqual(actions);
    expect(await menuEntries()).toEqual(entries);
  });

  it("notes a removed video", async () => {
    await show(linked({ source_removed_at_ms: 5, clips: [clip(1)] }));
    expect(screen.getByRole("note")).toHaveTextContent(/^You removed the downloaded video\./);
  });

  const sourceLine = () => document.querySelector("[data-slot=source-line]")!;
  const iconTint = () => sourceLine().querySelector("svg")!.style.color;

  it("describes the source: file, content type and captions by their labels, and length", async () => {
    await show(project({ options: { captions: false }, job: { source_duration_ms: 95_000 } }));
    expect(sourceLine().textContent).toBe("talk.mp4 · Podcast · no captions·Length1:35");
    expect(iconTint()).toBe("");
  });

  it.each([
    ["a site among the known ones", "m.youtube.com", "YouTube", "rgb(255, 0, 51)"],
    ["a short link in capitals", "WWW.YOUTU.BE", "YouTube", "rgb(255, 0, 51)"],
    ["a video link of another site", "fb.watch", "Facebook", "rgb(24, 119, 242)"],
    ["a domain that only ends in the same letters", "notyoutube.com", "notyoutube.com", ""],
    ["an unknown site", "video.example.org", "video.example.org", ""],
    ["a direct link by the downloader's name for it", "Generic", "Direct link", ""],
    ["a site by the downloader's name for it", "Youtube", "YouTube", ""],
  ])("names %s", async (_case, site, name, tint) => {
    await show(linked({ source_site: site }));
    expect(sourceLine().textContent).toBe(`${name} · Podcast · Spotlight·Length1:35`);
    expect(iconTint()).toBe(tint);
  });

  it("shows no site name and no dot before the rest for an empty site", async () => {
    await show(linked({ source_site: "" }));
    expect(sourceLine().textContent).toBe("talk.mp4 · Podcast · Spotlight·Length1:35");
  });

  it.each([
    [
      "nobody speaking under a preset that scores the picture",
      "no_speech",
      "gaming",
      "Nobody speaks in this recording.",
      /Gaming, Music, Sports, Film & Animation and Pets & Animals presets score .* This run came from before they did\. Add this video again to have it looked at that way\.$/,
    ],
    [
      "nobody speaking under a preset that does not",
      "no_speech",
      "podcast",
      "Nobody speaks in this recording.",
      /Add this video again under whichever of those fits it to try\.$/,
    ],
    [
      "transcription off",
      "untranscribed",
      "podcast",
      "Nothing in the picture or the sound stood out.",
      /^This run was made with transcription off/,
    ],
    [
      "a picture with nothing in it",
      "nothing_on_screen",
      "sports",
      "Nothing on screen carried a clip.",
      /the sports preset scored the picture instead/,
    ],
    [
      "speech that scored too low",
      "nothing_scored",
      "podcast",
      "Nothing here scored well enough to cut.",
      /^There is speech, but no stretch of it/,
    ],
  ] as const)("explains an empty run: %s", async (_case, reason, preset, title, text) => {
    await show(project({ options: { preset }, job: { nothing_found: reason } }));
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it.each(["transcribing", "completed"] as const)("says which built-in model stood in and why, while %s", async (state) => {
    await show(
      project({
        job: {
          state,
          model_fallbacks: [
            { role: "speech", stand_in: "pocketsphinx-en-us", reason: "it is not a ggml model file" },
            { role: "faces", stand_in: "face-cascade", reason: "Failed to parse ONNX model." },
          ],
        },
      }),
    );
    expect(
      screen.getByText(
        "Words heard by the built-in English recogniser, because the Whisper model did not load: it is not a ggml model file.",
      ),
    ).toBeInTheDocument();
    expect(
      screen.getByText(
        "Faces found by the built-in face finder, because the face detector model did not load: Failed to parse ONNX model.",
      ),
    ).toBeInTheDocument();
  });

  it("says how many clips came of how many were asked for, and why", async () => {
    // Two moments, each in two shapes.
    const clips = [clip(1), clip(1, { aspect_ratio: "1:1" }), clip(2), clip(2, { aspect_ratio: "1:1" })];
    await show(project({ clips, job: { fewer_clips: { asked: 5, reason: "no_more_moments" } } }));
    expect(screen.getByRole("status")).toHaveTextContent(
      "2 clips came of the 5 asked for: the recording has no other moment that stands on its own as a clip.",
    );
  });

  it("runs again and shows the project as it is now", async () => {
    const queued = project({ job: { state: "queued" } });
    const { fake, props } = await show(project({ job: { state: "failed" } }), [], {
      retry_project: () => null,
      get_project: () => queued,
    });
    await press("Run again");
    expect(fake.callsOf("retry_project")).toEqual([{ id: ID }]);
    expect(props.onChanged).toHaveBeenCalledWith(queued);
  });

  it("shows why running again was refused", async () => {
    const { props } = await show(project({ job: { state: "failed" } }), [], {
      retry_project: () => {
        throw "That project is already running.";
      },
    });
    await press("Run again");
    expect(toast.error).toHaveBeenCalledWith("That project is already running.");
    expect(props.onChanged).not.toHaveBeenCalled();
  });

  it("removes the downloaded video and shows the answer", async () => {
    const removed = linked({ source_removed_at_ms: 9 });
    const { props } = await show(linked(), [], { remove_downloaded_source: () => removed });
    await press("Remove the video");
    expect(props.onChanged).toHaveBeenCalledWith(removed);
  });
});

describe("deleting a project", () => {
  it.each([
    [
      "the user's own recording",
      project({ clips: [clip(1), clip(2)] }),
      'Delete "Talk" and its 2 clip files? Your own recording is left where it is.',
    ],
    [
      "a downloaded video still there",
      linked({ clips: [clip(1)] }),
      'Delete "Talk" and its 1 clip file? The video it downloaded goes too.',
    ],
    [
      "a downloaded video already removed",
      linked({ source_removed_at_ms: 3 }),
      'Delete "Talk" and its 0 clip files? Its downloaded video is already gone.',
    ],
  ])("asks first, naming %s, and deletes when confirmed", async (_case, shown, question) => {
    const { fake, props } = await show(shown, [], { "plugin:dialog|message": () => true, delete_project: () => null });
    await press("Delete");
    expect(fake.callsOf("plugin:dialog|message")).toEqual([
      { message: question, title: "Delete this project", kind: "warning", okLabel: "Delete", cancelLabel: "Cancel" },
    ]);
    expect(fake.callsOf("delete_project")).toEqual([{ id: ID }]);
    expect(props.navigate).toHaveBeenCalledWith({ name: "projects" });
  });

  it("keeps the project when the question is declined", async () => {
    const { fake, props } = await show(project(), [], { "plugin:dialog|message": () => false });
    await press("Delete");
    expect(fake.callsOf("delete_project")).toEqual([]);
    expect(props.navigate).not.toHaveBeenCalled();
  });

  it("shows a failed deletion in an alert", async () => {
    const failure = `could not remove the project /library/${ID}: Permission denied`;
    const { fake, props } = await show(project(), [], {
      "plugin:dialog|message": () => true,
      delete_project: () => {
        throw failure;
      },
    });
    await press("Delete");
    expect(fake.callsOf("plugin:dialog|message").at(-1)).toEqual({ message: failure, kind: "error" });
    expect(props.navigate).not.toHaveBeenCalled();
  });
});

describe("the clips of a project", () => {
  const headingOf = () => screen.getByRole("heading", { level: 2, name: /clip/ }).textContent;
  const cardRanks = () => screen.getAllByRole("article").map((card) => card.id);
  const ranges = (count: number) =>
    Array.from({ length: count }, (_, at) => ({ start_ms: at * 10_000, end_ms: at * 10_000 + 4_000 }));

  it.each<[string, Parameters<typeof project>[0], string]>([
    ["best first", { clips: [clip(1), clip(2)] }, "2 clips, best first"],
    [
      "two shapes of each moment",
      {
        options: { aspect_ratios: ["9:16", "1:1"] },
        clips: [clip(2, { aspect_ratio: "1:1" }), clip(1), clip(1, { aspect_ratio: "1:1" }), clip(2)],
      },
      "2 clips, best first · 2 shapes each",
    ],
    ["named ranges", { options: { clip_ranges: ranges(2) }, clips: [clip(1), clip(2)] }, "2 clips, in the order you named them"],
    [
      "joined ranges",
      { options: { clip_ranges: ranges(3), combine_clip_ranges: true }, clips: [clip(1)] },
      "1 clip, joined from 3 ranges in time order",
    ],
  ])("heads the clips %s", async (_case, shape, heading) => {
    await show(project(shape));
    expect(headingOf()).toBe(heading);
  });

  it("shows a moment's shapes one at a time, in the order the run options list them, and reveals the first one's file", async () => {
    const { fake } = await show(
      project({
        options: { aspect_ratios: ["16:9", "1:1"] },
        clips: [
          clip(1, { aspect_ratio: "9:16", path: "/clips/1-tall.mp4" }),
          clip(1, { aspect_ratio: "1:1", path: "/clips/1-square.mp4" }),
          clip(1, { aspect_ratio: "16:9", path: "/clips/1-wide.mp4" }),
        ],
      }),
      [],
      { reveal_path: () => null },
    );
    const shown = () => document.querySelector("[data-slot=shape-ratio]")?.textContent;
    expect(shown()).toBe("16:9");
    await press("Show the 1:1 version");
    expect(shown()).toBe("1:1");
    await press("Show the 9:16 version");
    expect(shown()).toBe("9:16");
    // Going on from the last comes round to the first.
    await press("Show the 16:9 version");
    expect(shown()).toBe("16:9");
    await press("Show the 9:16 version");
    await press("Show the file");
    expect(fake.callsOf("reveal_path")).toEqual([{ path: "/clips/1-wide.mp4" }]);
  });

  it("sorts by rank at first, then as chosen", async () => {
    await show(
      project({
        clips: [
          clip(3, { start_ms: 5_000, end_ms: 9_000 }),
          clip(1, { start_ms: 40_000, end_ms: 41_000 }),
          clip(2, { start_ms: 20_000, end_ms: 30_000 }),
        ],
      }),
    );
    expect(cardRanks()).toEqual(["clip-1", "clip-2", "clip-3"]);
    await pick("Sort by", "Longest first");
    expect(cardRanks()).toEqual(["clip-2", "clip-3", "clip-1"]);
    await pick("Sort by", "Clip order");
    expect(cardRanks()).toEqual(["clip-3", "clip-2", "clip-1"]);
  });

  it("does not offer the best moments for named ranges and starts in clip order", async () => {
    await show(
      project({
        options: { clip_ranges: ranges(2) },
        clips: [clip(1, { start_ms: 9_000, end_ms: 10_000 }), clip(2, { start_ms: 1_000, end_ms: 2_000 })],
      }),
    );
    expect(cardRanks()).toEqual(["clip-2", "clip-1"]);
    fireEvent.keyDown(screen.getByRole("combobox", { name: "Sort by" }), { key: "Enter" });
    expect((await screen.findAllByRole("option")).map((option) => option.textContent)).toEqual(["Clip order", "Longest first"]);
  });

  it("plays a rendered clip from a cache-proof address and says when the file is gone", async () => {
    const { rerender } = await show(project({ clips: [clip(1, { rendered_at_ms: 7, edited_at_ms: 9 }), clip(2, { path: "" })] }));
    const [first, second] = screen.getAllByRole("article");
    expect(first.querySelector("video")?.getAttribute("src")).toBe(`/asset/${encodeURIComponent("/clips/1.mp4")}?v=7-9`);
    expect(second).toHaveTextContent("The rendered file is no longer on disk.");
    expect(within(second).getByRole("button", { name: "Show the file" })).toBeDisabled();
    rerender(project({ clips: [clip(1, { rendered_at_ms: 8, edited_at_ms: 9 })] }));
    expect(screen.getByRole("article").querySelector("video")?.getAttribute("src")).toMatch(/\?v=8-9$/);
  });

  it("names a card by its title, else by its rank, and places its times and played length", async () => {
    await show(
      project({
        clips: [
          clip(1),
          clip(2, { title: null, start_ms: 3_590_000, end_ms: 3_660_000, removed_ms: 4_000 }),
          // Edited: 28 s, a word cut and the rest played faster.
          clip(3, { start_ms: 10_000, end_ms: 38_000, removed_ms: 500, played_ms: 24_400 }),
        ],
      }),
    );
    const [first, second, edited] = screen.getAllByRole("article");
    expect([first.id, first.getAttribute("aria-label")]).toEqual(["clip-1", "Moment 1"]);
    expect(second.getAttribute("aria-label")).toBe("Clip 2");
    expect(second).toHaveTextContent("59:50 – 1:01:00 · 1:06");
    expect(edited).toHaveTextContent("0:10 – 0:38 · 0:24");
  });

  it("opens why a clip was chosen, and lists what to watch for", async () => {
    const explanation = {
      contributions: [
        { signal: "hook_words", score: 0.9 },
        { signal: "pause", score: 0.5 },
        { signal: "density", score: 0.25 },
        { signal: "laughter", score: 0.1 },
      ],
      warnings: ["The speaker leaves the frame.", 7],
    };
    await show(
      project({
        clips: [
          clip(1, {
            explanation,
            score: 0.71,
            removed_ms: 2_340,
            layout: "blurred_background",
            prompt_match: "the secret",
            layout_fallback: { asked: "split_screen", reason: "frame_too_square" },
          }),
        ],
      }),
    );
    const card = screen.getByRole("article");
    expect(card).toHaveTextContent("What was said at 1");
    expect(card).toHaveTextContent("A pane each needs a taller frame, so this clip uses Whole frame, blurred edges.");
    expect(within(card).getByRole("list", { name: "Warnings" })).toHaveTextContent("! The speaker leaves the frame.");
    const why = within(card).getByRole("button", { name: /why this clip was chosen$/ });
    expect(why).toHaveTextContent("0.71");
    expect(card.querySelector("[data-slot=clip-explanation]")).toBeNull();
    await act(async () => fireEvent.click(why));
    const opened = card.querySelector("[data-slot=clip-explanation]")!;
    expect([...opened.querySelectorAll("dt")].map((term) => `${term.textContent}: ${term.nextSibling?.textContent}`)).toEqual([
      "Framing: Whole frame, blurred edges",
      "Trimmed out: 2.3s of dead air and filler",
      "Matched your request: the secret",
      "What it scored on: hook words 0.90pause 0.50density 0.25",
    ]);
    await act(async () => fireEvent.click(why));
    expect(card.querySelector("[data-slot=clip-explanation]")).toBeNull();
  });

  it("judges a clip and takes the verdict back on a second press", async () => {
    const approved = project({ clips: [clip(1, { verdict: "approved" })] });
    const { fake, props, rerender } = await show(project({ clips: [clip(1)] }), [], { set_clip_verdict: () => approved });
    await press("Would post");
    expect(props.onChanged).toHaveBeenCalledWith(approved);
    rerender(approved);
    expect(screen.getByRole("button", { name: "Would post" })).toHaveAttribute("aria-pressed", "true");
    await press("Would post");
    await press("Would not");
    expect(fake.callsOf("set_clip_verdict")).toEqual([
      { id: ID, rank: 1, verdict: "approved" },
      { id: ID, rank: 1, verdict: null },
      { id: ID, rank: 1, verdict: "rejected" },
    ]);
  });

  it("leaves the page as it was when a verdict is refused", async () => {
    const { props } = await show(project({ clips: [clip(1)] }), [], {
      set_clip_verdict: () => {
        throw "That project is still running.";
      },
    });
    await press("Would post");
    expect(props.onChanged).not.toHaveBeenCalled();
    expect(toast.error).not.toHaveBeenCalled();
  });

  const startRenaming = async () => {
    await press("Rename Moment 1");
    return screen.getByRole("textbox", { name: "Clip name" });
  };

  it.each<[string, string, "blur" | "Enter" | "Escape", unknown[]]>([
    ["a new title", "  Best bit ", "blur", [{ id: ID, rank: 1, change: { title: "Best bit" } }]],
    ["a new title, on Enter", "Best bit", "Enter", [{ id: ID, rank: 1, change: { title: "Best bit" } }]],
    ["an empty title", "   ", "blur", [{ id: ID, rank: 1, change: { title: null } }]],
    ["the same title", "Moment 1 ", "blur", []],
    ["a typed title taken back by Escape", "Best bit", "Escape", []],
  ])("renames a clip with %s", async (_case, typed, leave, calls) => {
    const renamed = project({ clips: [clip(1, { title: "Best bit" })] });
    const { fake, props } = await show(project({ clips: [clip(1)] }), [], { edit_clip: () => ({}), get_project: () => renamed });
    const field = await startRenaming();
    expect(field).toHaveAttribute("maxlength", "255");
    expect(field).toHaveAttribute("placeholder", "Clip 1");
    fireEvent.change(field, { target: { value: typed } });
    await act(async () => (leave === "blur" ? fireEvent.blur(field) : fireEvent.keyDown(field, { key: leave })));
    expect(fake.callsOf("edit_clip")).toEqual(calls);
    if (calls.length) expect(props.onChanged).toHaveBeenCalledWith(renamed);
    else expect(props.onChanged).not.toHaveBeenCalled();
    expect(screen.queryByRole("textbox", { name: "Clip name" })).not.toBeInTheDocument();
    if (leave !== "blur") expect(screen.getByRole("button", { name: "Rename Moment 1" })).toHaveFocus();
  });

  it("shows a refused rename's sentence as it comes and keeps the title", async () => {
    await show(project({ clips: [clip(1)] }), [], {
      edit_clip: () => {
        throw "This part of QueskCut is not built yet.";
      },
    });
    const field = await startRenaming();
    fireEvent.change(field, { target: { value: "Best bit" } });
    await act(async () => fireEvent.blur(field));
    expect(toast.error).toHaveBeenCalledWith("This part of QueskCut is not built yet.");
    expect(screen.getByRole("article")).toHaveAccessibleName("Moment 1");
    expect(screen.queryByRole("textbox", { name: "Clip name" })).not.toBeInTheDocument();
  });

  it.each([
    ["Edit this clip", "the editor"],
    ["Show the file", "reveal_path"],
  ])("%s", async (name, target) => {
    const { fake, props } = await show(project({ clips: [clip(4)] }), [], { reveal_path: () => null });
    await press(name);
    if (target === "the editor") expect(props.navigate).toHaveBeenCalledWith({ name: "editor", id: ID, rank: 4 });
    else expect(fake.callsOf("reveal_path")).toEqual([{ path: "/clips/4.mp4" }]);
  });
});
