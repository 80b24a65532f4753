import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { installLiveBridge, renderScreen } from "@/test/render-screen";
import { editRecordingOptions } from "./edit-recording";
import { EditRecordingScreen } from "./EditRecordingScreen";

const GB = 1024 ** 3;

async function show(answers: Parameters<typeof installLiveBridge>[0] = {}) {
  const fake = installLiveBridge({
    disk_space: () => ({ free_bytes: 5 * GB }),
    "plugin:dialog|open": () => "/videos/Talk.final.mp4",
    inspect_source: () => ({ duration_ms: 60_000, frame_rate: 30, refused: null }),
    create_project: ({ name }) => ({ id: "made", name }),
    ...answers,
  });
  const view = renderScreen(<EditRecordingScreen />);
  await act(async () => undefined);
  return { fake, navigate: view.navigate };
}

const nameField = () => screen.getByRole("textbox", { name: "Name" });
const openButton = () => screen.getByRole("button", { name: "Open the editor" });
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

describe("the run options of a whole recording", () => {
  it("asks for one full-length clip in the chosen shape, with captions only when transcribed", () => {
    const options = editRecordingOptions({ shape: "16:9", captionStyle: "karaoke", transcribe: false });
    expect(options).toMatchObject({
      preset: "podcast",
      layout: null,
      caption_style: "karaoke",
      pace: "natural",
      brand_highlight: null,
      brand_kit_id: null,
      brand_music_path: null,
      model: "large-v3",
      aspect_ratios: ["16:9"],
      subject_tracking: true,
      captions: false,
      transcribe: false,
      language: null,
      translate: [],
      clip_length: "full",
      prompt: null,
      clip_count: 1,
      clip_ranges: [],
      combine_clip_ranges: false,
      describe_clips: false,
      preview: false,
    });
  });
});

describe("the new clip project screen", () => {
  it("fills the name from a picked file and queues its project for the editor", async () => {
    const { fake, navigate } = await show();
    expect(openButton()).toBeDisabled();
    expect(nameField()).toHaveAttribute("placeholder", "Episode 14");
    await press("Choose a file");
    expect(fake.callsOf("plugin:dialog|open")).toEqual([
      {
        options: {
          title: "Choose a video",
          multiple: false,
          filters: [{ name: "Video", extensions: ["mp4", "mov", "m4v", "webm", "mkv", "avi"] }],
        },
      },
    ]);
    expect(nameField()).toHaveValue("Talk.final");
    await press("Open the editor");
    expect(fake.callsOf("create_project")).toEqual([
      {
        name: "Talk.final",
        sourcePath: "/videos/Talk.final.mp4",
        options: editRecordingOptions({ shape: "9:16", captionStyle: "spotlight", transcribe: true }),
      },
    ]);
    expect(navigate).toHaveBeenCalledWith({ name: "project", id: "made" });
  });

  it("keeps a name typed first", async () => {
    const { fake } = await show();
    fireEvent.change(nameField(), { target: { value: "My talk" } });
    await press("Choose a file");
    expect(nameField()).toHaveValue("My talk");
    await press("Open the editor");
    expect(fake.callsOf("create_project")[0]?.name).toBe("My talk");
  });

  it("sends the chosen shape, and with transcription off no captions but the template kept", async () => {
    const { fake } = await show();
    await press("Choose a file");
    fireEvent.click(screen.getByRole("radio", { name: /^Landscape/ }));
    fireEvent.click(screen.getByRole("radio", { name: "Karaoke — The spoken word in green" }));
    fireEvent.click(screen.getByRole("switch", { name: "Transcribe the speech" }));
    expect(screen.getByRole("radio", { name: "Karaoke — The spoken word in green" })).toBeDisabled();
    expect(
      screen.getByText(
        "Transcription is off, so there are no captions to style. The template is kept for when it is turned back on.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByText(/The video is analysed but not transcribed/)).toBeInTheDocument();
    await press("Open the editor");
    expect(fake.callsOf("create_project")[0]?.options).toEqual(
      editRecordingOptions({ shape: "16:9", captionStyle: "karaoke", transcribe: false }),
    );
  });

  it("shows a refused project's sentence and stays usable", async () => {
    await show({
      create_project: () => {
        throw "the recording could not be read";
      },
    });
    await press("Choose a file");
    await press("Open the editor");
    expect(screen.getByRole("alert")).toHaveTextContent("The recording could not be read");
    expect(openButton()).toBeEnabled();
  });

  it.each([
    ["warns of a link too big for the free space", 2 * GB, "about 1.0 GB short"],
    ["says nothing when the size is not known", null, null],
  ])("%s, and makes the project from the link with the name as typed", async (_case, size, warning) => {
    const listing = { title: "A long talk", source: "youtube", duration_ms: 60_000, chapters: [], filesize_approx: size };
    const { fake } = await show({
      inspect_link: () => listing,
      create_project_from_url: ({ name }) => ({ id: "linked", name }),
    });
    fireEvent.click(screen.getByRole("button", { name: /Import from link/ }));
    fireEvent.change(screen.getByRole("textbox", { name: "Video link" }), { target: { value: "https://example.com/v" } });
    await act(async () => fireEvent.keyDown(screen.getByRole("textbox", { name: "Video link" }), { key: "Enter" }));
    expect(nameField()).toHaveValue("A long talk");
    const shown = screen.queryByText(/This may not fit/);
    if (warning) expect(shown).toHaveTextContent(warning);
    else expect(shown).toBeNull();
    fireEvent.change(nameField(), { target: { value: "" } });
    await press("Open the editor");
    expect(fake.callsOf("create_project_from_url")).toEqual([
      {
        url: "https://example.com/v",
        name: "",
        options: editRecordingOptions({ shape: "9:16", captionStyle: "spotlight", transcribe: true }),
      },
    ]);
  });
});
