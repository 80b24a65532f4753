import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CapabilitiesContext } from "@/lib/capabilities";
import { initialRunOptions, type RunOptions } from "@/lib/run-options";
import type { Capabilities, JsonObject } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import { OFFLINE } from "@/test/render-layout";
import { pick } from "@/test/select";
import { NewProjectScreen } from "./NewProjectScreen";
import { NOTHING_TO_SUGGEST_FROM } from "./prompt-suggestion";

const OWNER = "https://queskcut.test";
const KEY = `quesk.project-draft.v1.${OWNER}`;
const NOT_BUILT = "This part of QueskCut is not built yet.";

interface Inspection {
  duration_ms: number;
  frame_rate: number | null;
  refused: string | null;
}

const fine: Inspection = { duration_ms: 90_000, frame_rate: 30, refused: null };

type Answers = Parameters<typeof installFakeBridge>[0];

function setUp({
  dialog = [] as string[],
  inspections = {} as Record<string, Inspection>,
  template,
  answers = {},
  capabilities = OFFLINE,
  promptSuggestions,
}: {
  dialog?: string[];
  inspections?: Record<string, Inspection>;
  template?: JsonObject;
  answers?: Answers;
  capabilities?: Capabilities;
  promptSuggestions?: boolean;
} = {}) {
  let made = 0;
  const fake = installFakeBridge({
    "plugin:dialog|open": () => dialog,
    inspect_source: ({ path }) => inspections[path as string] ?? fine,
    create_project: ({ name }) => ({ id: `project-${++made}`, name }),
    list_brand_kit_choices: () => {
      throw NOT_BUILT;
    },
    ...answers,
  });
  const onCreated = vi.fn();
  const onCancel = vi.fn();
  render(
    <CapabilitiesContext.Provider value={capabilities}>
      <NewProjectScreen
        template={template}
        owner={OWNER}
        promptSuggestions={promptSuggestions}
        onCreated={onCreated}
        onCancel={onCancel}
      />
    </CapabilitiesContext.Provider>,
  );
  return { fake, onCreated, onCancel };
}

const nameField = () => screen.getByPlaceholderText("Project name");
const startButton = () => screen.getByRole("button", { name: /Start processing|Queue \d+ recordings/ });

async function chooseFiles() {
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Choose a file" })));
  await waitFor(() => expect(screen.queryByRole("status", { name: "Loading" })).not.toBeInTheDocument());
}

function storeDraft(draft: JsonObject, savedAt: unknown = Date.now()) {
  localStorage.setItem(KEY, JSON.stringify({ saved_at: savedAt, draft }));
}

describe("creating projects from local files", () => {
  it("offers an AVI in the chooser and names it in the note, as the program reads it", async () => {
    const { fake } = setUp({ dialog: ["/videos/old camera.avi"] });
    expect(screen.getByText(/Supports MP4, MOV, M4V, WebM, MKV or AVI\./)).toBeInTheDocument();
    await chooseFiles();
    const [{ options }] = fake.callsOf("plugin:dialog|open") as { options: { filters: { extensions: string[] }[] } }[];
    expect(options.filters[0].extensions).toContain("avi");
    expect(screen.getByText("old camera.avi")).toBeInTheDocument();
  });

  it("makes one project per picked file, in the order picked, and hands them all over", async () => {
    const { fake, onCreated } = setUp({ dialog: ["/videos/a.mp4", "/videos/b.mov", "/videos/c.mkv"] });
    await chooseFiles();
    fireEvent.change(nameField(), { target: { value: "  Talk " } });
    expect(
      screen.getByText("Each recording becomes its own project. They run one at a time, in the order picked."),
    ).toBeInTheDocument();
    await act(async () => fireEvent.click(startButton()));

    const options = initialRunOptions(undefined, OFFLINE);
    expect(fake.callsOf("create_project")).toEqual([
      { name: "Talk (1 of 3)", sourcePath: "/videos/a.mp4", options },
      { name: "Talk (2 of 3)", sourcePath: "/videos/b.mov", options },
      { name: "Talk (3 of 3)", sourcePath: "/videos/c.mkv", options },
    ]);
    expect(onCreated).toHaveBeenCalledWith([
      { id: "project-1", name: "Talk (1 of 3)" },
      { id: "project-2", name: "Talk (2 of 3)" },
      { id: "project-3", name: "Talk (3 of 3)" },
    ]);
  });

  it.each([
    ["several files without a name take their file titles", ["/v/one.mp4", "/v/two.final.mov"], "", ["one", "two.final"]],
    ["one file takes the name as typed, trimmed", ["/v/one.mp4"], " Launch day ", ["Launch day"]],
  ])("%s", async (_case, dialog, typed, names) => {
    const { fake } = setUp({ dialog });
    await chooseFiles();
    fireEvent.change(nameField(), { target: { value: typed } });
    await act(async () => fireEvent.click(startButton()));
    expect(fake.callsOf("create_project").map((args) => args?.name)).toEqual(names);
  });

  it("shows a failure as it comes, capitalised, and on a second press makes only the projects still missing", async () => {
    const { fake, onCreated } = setUp({ dialog: ["/v/a.mp4", "/v/b.mp4", "/v/c.mp4"] });
    const create = fake.answers.create_project;
    fake.answers.create_project = (args) => {
      if (args.sourcePath === "/v/b.mp4") throw "the engine could not be started: no such file";
      return create(args);
    };
    await chooseFiles();
    await act(async () => fireEvent.click(startButton()));
    expect(screen.getByRole("alert")).toHaveTextContent("The engine could not be started: no such file");
    expect(onCreated).not.toHaveBeenCalled();
    expect(startButton()).toBeEnabled();

    fake.answers.create_project = create;
    await act(async () => fireEvent.click(startButton()));
    expect(fake.callsOf("create_project").map((args) => args?.sourcePath)).toEqual([
      "/v/a.mp4",
      "/v/b.mp4",
      "/v/b.mp4",
      "/v/c.mp4",
    ]);
    expect(onCreated).toHaveBeenCalledWith([
      { id: "project-1", name: "a" },
      { id: "project-2", name: "b" },
      { id: "project-3", name: "c" },
    ]);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("drops a refused file with its reason, names the project after the one left and starts nothing without a file", async () => {
    setUp({
      dialog: ["/v/slides.mp4", "/v/interview.mp4"],
      inspections: { "/v/slides.mp4": { duration_ms: 0, frame_rate: null, refused: "It has no sound to transcribe." } },
    });
    expect(startButton()).toBeDisabled();
    await chooseFiles();
    expect(screen.getByText("Couldn't add slides. It has no sound to transcribe.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Take slides.mp4 off the list" })).not.toBeInTheDocument();
    expect(nameField()).toHaveValue("interview");
    expect(startButton()).toHaveTextContent("Start processing");

    fireEvent.click(screen.getByRole("button", { name: "Take interview.mp4 off the list" }));
    expect(startButton()).toBeDisabled();
  });

  it("lets a newer pick win over an inspection still running", async () => {
    const picks = [["/v/old.mp4"], ["/v/new.mp4"]];
    let finishOld: (answer: Inspection) => void = () => undefined;
    setUp({
      answers: {
        "plugin:dialog|open": () => picks.shift(),
        inspect_source: ({ path }) => (path === "/v/old.mp4" ? new Promise((resolve) => (finishOld = resolve)) : fine),
      },
    });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Choose a file" })));
    expect(startButton()).toBeDisabled();
    await chooseFiles();
    await act(async () => finishOld({ ...fine, refused: "It is too short." }));
    expect(screen.queryByText(/^Couldn't add/)).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Take new.mp4 off the list" })).toBeInTheDocument();
    expect(nameField()).toHaveValue("new");
    expect(startButton()).toBeEnabled();
  });

  it("keeps the screen usable when brand kits are not available", async () => {
    const { fake } = setUp({ dialog: ["/v/a.mp4"] });
    await chooseFiles();
    await waitFor(() => expect(fake.callsOf("list_brand_kit_choices")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { expanded: false }));
    expect(screen.getByRole("radiogroup", { name: "Content type" })).toBeVisible();
    expect(screen.queryByRole("combobox", { name: "Brand kit" })).not.toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  const KIT = { id: 1, logo_uuid: "logo-1", logo_name: "Mark", logo_corner: "top_left", hook_card: null, highlight: "#00ff00" };

  it("copies a picked brand kit onto the run options, and shows a kit that cannot be prepared without changing them", async () => {
    const { fake } = setUp({
      dialog: ["/v/a.mp4"],
      answers: {
        list_brand_kit_choices: () => ({ kits: [{ id: 1, name: "Studio" }] }),
        show_brand_kit: () => ({ kit: KIT }),
        prepare_brand_kit: () => {
          throw "could not copy the watermark";
        },
      },
    });
    await chooseFiles();
    fireEvent.click(screen.getByRole("button", { expanded: false }));
    await pick("Brand kit", "Studio");
    expect(await screen.findByRole("alert")).toHaveTextContent("could not copy the watermark");

    fake.answers.prepare_brand_kit = () => ({ logo: "/brand/1/Mark.png" });
    await pick("Brand kit", "Studio");
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Brand kit" })).toHaveTextContent("Studio"));
    await act(async () => fireEvent.click(startButton()));
    const sent = fake.callsOf("create_project").map((args) => args?.options);
    expect(sent).toEqual([
      expect.objectContaining({
        brand_kit_id: 1,
        brand_logo_path: "/brand/1/Mark.png",
        brand_logo_corner: "top_left",
        brand_highlight: "#00ff00",
      }),
    ]);
  });

  it("copies the brand kit a template names when it is still there", async () => {
    const { fake } = setUp({
      dialog: ["/v/a.mp4"],
      template: { brand_kit_id: 1 },
      answers: {
        list_brand_kit_choices: () => ({ kits: [{ id: 1, name: "Studio" }] }),
        show_brand_kit: () => ({ kit: { ...KIT, logo_uuid: null } }),
      },
    });
    await waitFor(() => expect(fake.callsOf("show_brand_kit")).toEqual([{ kit: 1 }]));
    await chooseFiles();
    await act(async () => fireEvent.click(startButton()));
    expect(fake.callsOf("create_project")[0]?.options).toMatchObject({ brand_kit_id: 1, brand_highlight: "#00ff00" });
  });

  it("copies the kit marked default into a fresh form, and a template's own kit over it", async () => {
    const kits = () => ({ kits: [{ id: 1, name: "Studio" }, { id: 2, name: "House", is_default: true }] });
    const fresh = setUp({
      dialog: ["/v/a.mp4"],
      answers: { list_brand_kit_choices: kits, show_brand_kit: ({ kit }) => ({ kit: { ...KIT, id: kit, logo_uuid: null } }) },
    });
    await waitFor(() => expect(fresh.fake.callsOf("show_brand_kit")).toEqual([{ kit: 2 }]));
    await chooseFiles();
    await act(async () => fireEvent.click(startButton()));
    expect(fresh.fake.callsOf("create_project")[0]?.options).toMatchObject({ brand_kit_id: 2 });
    cleanup();

    const templated = setUp({
      template: { brand_kit_id: 1 },
      answers: { list_brand_kit_choices: kits, show_brand_kit: ({ kit }) => ({ kit: { ...KIT, id: kit, logo_uuid: null } }) },
    });
    await waitFor(() => expect(templated.fake.callsOf("show_brand_kit")).toEqual([{ kit: 1 }]));
  });

  it("cancels by forgetting the draft", async () => {
    const { onCancel } = setUp();
    fireEvent.change(nameField(), { target: { value: "Draft" } });
    expect(localStorage.getItem(KEY)).not.toBeNull();
    fireEvent.click(screen.getAllByRole("button", { name: "Cancel" })[0]);
    expect(onCancel).toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBeNull();
  });
});

describe("the stored draft", () => {
  const draftOf = () => JSON.parse(localStorage.getItem(KEY)!) as { saved_at: number; draft: JsonObject };

  it("is written from the first change, removed when the form is empty again and forgotten after creating", async () => {
    setUp({ dialog: ["/v/a.mp4"] });
    expect(localStorage.getItem(KEY)).toBeNull();

    fireEvent.change(nameField(), { target: { value: "Talk" } });
    const stored = draftOf();
    expect(Object.keys(stored)).toEqual(["saved_at", "draft"]);
    expect(stored.draft).toEqual({
      from: "file",
      url: "",
      borrowed: null,
      source_paths: [],
      name: "Talk",
      options: initialRunOptions(undefined, OFFLINE),
    });

    fireEvent.change(nameField(), { target: { value: "" } });
    expect(localStorage.getItem(KEY)).toBeNull();

    await chooseFiles();
    expect(draftOf().draft.source_paths).toEqual(["/v/a.mp4"]);
    await act(async () => fireEvent.click(startButton()));
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it("is restored with a banner, its one file inspected and its options fitted to this edition", async () => {
    const options: Partial<RunOptions> = { preset: "gaming", layout: "grid", caption_style: "fancy", describe_clips: true };
    storeDraft({ from: "file", url: "", borrowed: null, source_paths: ["/v/match.mp4"], name: "Final", options });
    const { fake } = setUp();
    expect(screen.getByText(/^Picked up where you left off — saved /)).toBeInTheDocument();
    expect(nameField()).toHaveValue("Final");
    await waitFor(() => expect(fake.callsOf("inspect_source")).toEqual([{ path: "/v/match.mp4" }]));

    await act(async () => fireEvent.click(startButton()));
    expect(fake.callsOf("create_project")[0]?.options).toMatchObject({
      preset: "gaming",
      layout: "grid",
      caption_style: "spotlight",
      describe_clips: false,
    });
  });

  it("Start over opens the screen empty and removes the draft", () => {
    storeDraft({ from: "file", source_paths: ["/v/match.mp4"], name: "Final" });
    setUp();
    fireEvent.click(screen.getByRole("button", { name: "Start over" }));
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(screen.queryByText(/^Picked up where you left off/)).not.toBeInTheDocument();
    expect(nameField()).toHaveValue("");
    expect(screen.queryByRole("button", { name: "Take match.mp4 off the list" })).not.toBeInTheDocument();
  });

  it.each<[string, unknown, unknown]>([
    ["a saved time that is text", "yesterday", { name: "Old" }],
    ["a saved time that is not finite", null, { name: "Old" }],
    ["a draft that is not an object", Date.now(), ["Old"]],
  ])("ignores %s", (_case, savedAt, draft) => {
    localStorage.setItem(KEY, JSON.stringify({ saved_at: savedAt, draft }));
    setUp();
    expect(screen.queryByText(/^Picked up where you left off/)).not.toBeInTheDocument();
    expect(nameField()).toHaveValue("");
  });

  it("is not restored when a template opens the screen, and any change then overwrites it", () => {
    storeDraft({ name: "Old" });
    setUp({ template: { preset: "music", clip_count: 3 } });
    expect(nameField()).toHaveValue("");
    fireEvent.change(nameField(), { target: { value: "New" } });
    expect(draftOf().draft).toMatchObject({ name: "New", options: { preset: "music", layout: "action_crop", clip_count: 3 } });
  });
});

describe("creating a project from a link", () => {
  const listing = {
    title: "Cooking pasta, step by step",
    duration_ms: 754_000,
    source: "Youtube",
    url: "https://www.youtube.com/watch?v=abc",
    categories: ["Howto & Style"],
    tags: ["recipe"],
    filesize_approx: 3 * 1024 ** 3,
    frame_rate: 30,
    chapters: [
      { title: "Start", start_ms: 0, end_ms: 300_000 },
      { title: "End", start_ms: 300_000, end_ms: 754_000 },
    ],
  };

  async function checkLink(text: string) {
    fireEvent.click(screen.getByRole("button", { name: /Import from link/ }));
    const field = screen.getByLabelText("Video link");
    fireEvent.change(field, { target: { value: text } });
    await act(async () => fireEvent.keyDown(field, { key: "Enter" }));
  }

  it("checks the link, proposes its title and content type, warns of the space and creates from it", async () => {
    const { fake, onCreated } = setUp({
      answers: {
        inspect_link: () => listing,
        disk_space: () => ({ free_bytes: 8 * 1024 ** 3, total_bytes: null }),
        create_project_from_url: ({ name }) => ({ id: "project-link", name }),
      },
    });
    await checkLink("youtube.com/watch?v=abc");
    expect(fake.callsOf("inspect_link")).toEqual([{ url: "https://youtube.com/watch?v=abc" }]);
    expect(screen.getByLabelText("Video link")).toHaveValue("https://youtube.com/watch?v=abc");
    expect(screen.getByText("Video found · YouTube · 00:12:34 · 2 chapters")).toBeInTheDocument();
    expect(nameField()).toHaveValue("Cooking pasta, step by step");
    expect(
      screen.getByText(
        "This may not fit. Fetching and processing it needs roughly 9.0 GB and there is 8.0 GB free — about 1.0 GB short. You can carry on, but the run may stop partway.",
      ),
    ).toBeInTheDocument();

    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Fetch and process" })));
    const [call] = fake.callsOf("create_project_from_url");
    expect(call).toMatchObject({ url: "https://youtube.com/watch?v=abc", name: "Cooking pasta, step by step" });
    expect((call?.options as RunOptions).preset).toBe("demo");
    expect(onCreated).toHaveBeenCalledWith([{ id: "project-link", name: "Cooking pasta, step by step" }]);
  });

  it("empties the proposed name when the link is edited, and tells a refused link from an unreachable one", async () => {
    let answer: () => unknown = () => listing;
    setUp({ answers: { inspect_link: () => answer() } });
    await checkLink("https://youtube.com/watch?v=abc");
    expect(nameField()).toHaveValue("Cooking pasta, step by step");

    answer = () => {
      throw "that link is a playlist, a channel or a page of several videos. Link to a single video.";
    };
    await checkLink("https://youtube.com/playlist?list=1");
    expect(nameField()).toHaveValue("");
    expect(
      screen.getByText("That link is a playlist, a channel or a page of several videos. Link to a single video."),
    ).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Try a different link" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Fetch and process" })).toBeDisabled();

    answer = () => {
      throw "the downloader could not be started: No such file or directory";
    };
    await checkLink("https://youtube.com/watch?v=other");
    expect(screen.getByText("Couldn't check this link right now.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();

    // Offline, the program's sentence names the site and blames the connection, not the link.
    const offline =
      "QueskCut could not reach youtube.com: this computer seems to be offline, or a proxy blocks it. Check the connection and try again.";
    answer = () => {
      throw offline;
    };
    await checkLink("https://youtube.com/watch?v=third");
    expect(screen.getByText(offline, { selector: "span" })).toBeVisible();
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();
    expect(screen.queryByText(/Make sure the link is correct/)).toBeNull();
  });

  it("fills named clip times from the link's chapters and takes them away with the link", async () => {
    setUp({ answers: { inspect_link: () => listing } });
    await checkLink("https://youtube.com/watch?v=abc");
    fireEvent.click(screen.getByRole("button", { name: /Content type, captions/ }));
    fireEvent.click(screen.getByRole("switch", { name: "Set the clip times myself" }));
    expect(screen.getByText("Filled in from the video's 2 chapters, one clip each.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Upload a file/ }));
    expect(screen.queryByText("Filled in from the video's 2 chapters, one clip each.")).not.toBeInTheDocument();
  });

  it("opens on the link a draft kept and checks it again", async () => {
    storeDraft({ from: "link", url: "https://youtube.com/watch?v=abc", borrowed: null, source_paths: [], name: "" });
    const { fake } = setUp({ answers: { inspect_link: () => listing } });
    await waitFor(() => expect(fake.callsOf("inspect_link")).toEqual([{ url: "https://youtube.com/watch?v=abc" }]));
    expect(screen.getByLabelText("Video link")).toHaveValue("https://youtube.com/watch?v=abc");
    expect(await screen.findByText("Video found · YouTube · 00:12:34 · 2 chapters")).toBeInTheDocument();
  });

  it("refuses a site's front page without asking", async () => {
    const { fake } = setUp();
    await checkLink("https://www.youtube.com/");
    expect(screen.getByText("This link couldn't be recognised")).toBeInTheDocument();
    expect(fake.callsOf("inspect_link")).toEqual([]);
  });
});

describe("creating a project from a library video", () => {
  const video = {
    id: "v1",
    kind: "video",
    state: "ready",
    name: "beach walk.mp4",
    durationMs: 20_000,
    sizeBytes: 4096,
    added_at_ms: Date.UTC(2024, 0, 2),
    favorited: false,
    frame_rate: 60,
  };
  const page = { assets: [video], next_cursor: null, counts: { all: 1, recent: 1, favorites: 0 }, folders: [] };

  it("lists the library's videos, keeps the choice in the draft and makes the project from the file where it lies", async () => {
    let fetched: () => string = () => {
      throw "This file was moved or removed. Import it again from its current location.";
    };
    const { fake, onCreated } = setUp({
      answers: { list_account_media: () => page, fetch_account_media: () => fetched() },
    });
    fireEvent.click(screen.getByRole("button", { name: /Import from media/ }));
    await waitFor(() =>
      expect(fake.callsOf("list_account_media")[0]).toMatchObject({ purpose: "run", filter: "all", sort: "latest" }),
    );
    fireEvent.click(await screen.findByRole("button", { name: /beach walk\.mp4/ }));
    expect(nameField()).toHaveValue("beach walk");
    expect(screen.getByRole("button", { name: "Selected video" })).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(KEY)!).draft).toMatchObject({
      from: "library",
      borrowed: { id: "v1", duration_ms: 20_000 },
    });

    await act(async () => fireEvent.click(startButton()));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "This file was moved or removed. Import it again from its current location.",
    );
    expect(fake.callsOf("create_project")).toEqual([]);

    fetched = () => "/library/beach walk.mp4";
    await act(async () => fireEvent.click(startButton()));
    expect(fake.callsOf("fetch_account_media").at(-1)).toEqual({ asset: "v1", name: "beach walk.mp4" });
    expect(fake.callsOf("create_project")).toMatchObject([{ name: "beach walk", sourcePath: "/library/beach walk.mp4" }]);
    expect(onCreated).toHaveBeenCalledWith([{ id: "project-1", name: "beach walk" }]);
  });

  it("says why the list is empty, and a chosen video is cleared by clicking it again", async () => {
    let answer: unknown = { ...page, assets: [], counts: { all: 0, recent: 0, favorites: 0 } };
    setUp({ answers: { list_account_media: () => answer } });
    fireEvent.click(screen.getByRole("button", { name: /Import from media/ }));
    expect(
      await screen.findByText("Nothing in your library yet. Add a video on the Media screen to use it in your projects."),
    ).toBeInTheDocument();
    expect(screen.getByText("Create folders on the Media screen.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("tab", { name: /Favourites/ }));
    expect(await screen.findByText("No videos in this filter yet.")).toBeInTheDocument();

    answer = page;
    fireEvent.click(screen.getByRole("tab", { name: /Videos/ }));
    const row = await screen.findByRole("button", { name: /beach walk\.mp4/ });
    fireEvent.click(row);
    expect(startButton()).toBeEnabled();
    fireEvent.click(row);
    expect(startButton()).toBeDisabled();
  });
});

describe("suggesting what to look for", () => {
  const CLOUD: Capabilities = { ...OFFLINE, cloud_ai: true };
  const openAdvanced = () => fireEvent.click(screen.getByRole("button", { expanded: false }));
  const suggest = () => act(async () => fireEvent.click(screen.getByRole("button", { name: "Suggest" })));

  it("asks from the one file picked and makes the project with the suggestion", async () => {
    const { fake } = setUp({
      capabilities: CLOUD,
      promptSuggestions: true,
      dialog: ["/videos/Pricing talk.mp4"],
      answers: { suggest_prompt: () => ({ prompt: "the bits about pricing" }) },
    });
    await chooseFiles();
    openAdvanced();
    await suggest();
    expect(screen.getByRole("textbox", { name: "Look for" })).toHaveValue("the bits about pricing");
    await act(async () => fireEvent.click(startButton()));
    const [made] = fake.callsOf("create_project");
    const options = made?.options as RunOptions;
    expect(options.prompt).toBe("the bits about pricing");
    expect(fake.callsOf("suggest_prompt")).toEqual([
      { title: "Pricing talk", category: null, tags: [], preset: options.preset, durationMs: 90_000 },
    ]);
  });

  it("asks from a link's title, first category, tags and length", async () => {
    const listing = {
      title: "Why the sky is blue",
      duration_ms: 600_000,
      source: "Youtube",
      url: "https://www.youtube.com/watch?v=abc",
      categories: ["Education", "Science"],
      tags: ["physics"],
      chapters: [],
    };
    const { fake } = setUp({
      capabilities: CLOUD,
      promptSuggestions: true,
      answers: { inspect_link: () => listing, suggest_prompt: () => ({ prompt: null }) },
    });
    fireEvent.click(screen.getByRole("button", { name: /Import from link/ }));
    fireEvent.change(screen.getByLabelText("Video link"), { target: { value: "https://youtube.com/watch?v=abc" } });
    await act(async () => fireEvent.keyDown(screen.getByLabelText("Video link"), { key: "Enter" }));
    openAdvanced();
    await suggest();
    const [asked] = fake.callsOf("suggest_prompt");
    expect(asked).toMatchObject({ title: listing.title, category: "Education", tags: ["physics"], durationMs: 600_000 });
    expect(
      screen.getByText(
        "There is not enough about this recording to suggest anything yet. Say what to look for yourself, or leave it empty.",
      ),
    ).toBeInTheDocument();
  });

  it("asks nothing from several files, and says why", async () => {
    const { fake } = setUp({
      capabilities: CLOUD,
      promptSuggestions: true,
      dialog: ["/v/a.mp4", "/v/b.mp4"],
      answers: { suggest_prompt: () => ({ prompt: "anything" }) },
    });
    await chooseFiles();
    openAdvanced();
    await suggest();
    expect(screen.getByRole("alert")).toHaveTextContent(NOTHING_TO_SUGGEST_FROM);
    expect(fake.callsOf("suggest_prompt")).toEqual([]);
  });

  it.each<[string, Capabilities, boolean, boolean, boolean]>([
    ["this edition shows neither the field nor the button, even when told suggestions are allowed", OFFLINE, true, false, false],
    ["the service without an account allowed to ask shows the field alone", CLOUD, false, true, false],
    ["the service with an account allowed to ask shows both", CLOUD, true, true, true],
  ])("%s", async (_case, capabilities, promptSuggestions, field, button) => {
    setUp({ capabilities, promptSuggestions, dialog: ["/v/a.mp4"] });
    await chooseFiles();
    openAdvanced();
    expect(screen.getByRole("radiogroup", { name: "Content type" })).toBeVisible();
    expect(screen.queryByRole("textbox", { name: "Look for" }) !== null).toBe(field);
    expect(screen.queryByRole("button", { name: "Suggest" }) !== null).toBe(button);
  });
});
