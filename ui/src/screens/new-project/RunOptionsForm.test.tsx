import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import {
  initialRunOptions,
  optionsToFormValues,
  type RunOptions,
  type RunOptionsFormValues,
  STANDARD_CHOICES,
} from "@/lib/run-options";
import { RunOptionsForm } from "./RunOptionsForm";
import { NOTHING_SUGGESTED, SUGGESTION_FAILED, type Suggest } from "./run-options/LookForSection";

interface Setup {
  options?: Partial<RunOptions>;
  limit?: number | null;
  named?: boolean;
  durationMs?: number | null;
  cloudAi?: boolean;
  onSuggest?: Suggest;
}

function setUp({ options = {}, limit = null, named = false, durationMs = 600_000, cloudAi, onSuggest }: Setup = {}) {
  const seen = { values: null as RunOptionsFormValues | null, blocked: false };
  const onBlockedChange = vi.fn((blocked: boolean) => (seen.blocked = blocked));
  function Harness() {
    const [values, setValues] = useState(() =>
      optionsToFormValues({ ...initialRunOptions(undefined, { cloud_ai: false }), ...options }, ""),
    );
    const [namedTimes, setNamedTimes] = useState(named);
    seen.values = values;
    return (
      <RunOptionsForm
        cloudAi={cloudAi}
        onSuggest={onSuggest}
        clipLimit={limit}
        choices={STANDARD_CHOICES}
        values={values}
        onChange={setValues}
        timesNote={null}
        namedTimes={namedTimes}
        onNamedTimesChange={setNamedTimes}
        onBrandKitPicked={() => undefined}
        durationMs={durationMs}
        onBlockedChange={onBlockedChange}
        submitting={false}
      />
    );
  }
  render(<Harness />);
  return seen;
}

const count = () => screen.getByRole("spinbutton", { name: "Clips to produce" });
const toggle = (group: string, name: RegExp) => within(screen.getByRole("group", { name: group })).getByRole("button", { name });

function nameTimes(rows: [string, string][]) {
  for (const _ of rows) fireEvent.click(screen.getByRole("button", { name: /^Add a (clip|segment)$/ }));
  rows.forEach(([start, end], index) => {
    fireEvent.change(screen.getByRole("textbox", { name: new RegExp(`^Start of \\w+ ${index + 1}$`) }), {
      target: { value: start },
    });
    fireEvent.change(screen.getByRole("textbox", { name: new RegExp(`^End of \\w+ ${index + 1}$`) }), { target: { value: end } });
  });
}

describe("the clip count of the form", () => {
  it.each<[string, Setup, string, number, string | null]>([
    ["a typed number is the count", {}, "7", 7, null],
    ["a typed 0 is refused and keeps the count", {}, "0", 5, "Choose a positive whole number of clips."],
    ["a typed 2.5 is refused", {}, "2.5", 2.5, "Choose a positive whole number of clips."],
    ["an emptied field counts as the current count", { options: { clip_count: 3 } }, "", 3, null],
    ["over the limit is refused", { limit: 20 }, "21", 21, "Choose up to 20 clips per project."],
    ["without a limit any whole number passes", {}, "400", 400, null],
  ])("%s", (_case, setup, typed, stored, problem) => {
    const seen = setUp(setup);
    fireEvent.change(count(), { target: { value: typed } });
    expect(seen.values?.clip_count).toBe(stored);
    expect(seen.blocked).toBe(problem !== null);
    if (problem) expect(screen.getByRole("alert")).toHaveTextContent(problem);
    else expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("counts one clip for the whole recording, with the field disabled", () => {
    const seen = setUp();
    fireEvent.click(screen.getByRole("radio", { name: /Full Video/ }));
    expect(count()).toBeDisabled();
    expect(count()).toHaveValue(1);
    expect(seen.values?.clip_count).toBe(1);
    expect(screen.getByText("One: the whole recording, start to finish.")).toBeInTheDocument();
  });

  it.each<[boolean, number, string]>([
    [false, 2, "One per range you named."],
    [true, 1, "One clip, joined from every range you named."],
  ])("counts named ranges (joined: %s) as %i", (combined, expected, note) => {
    const seen = setUp({ named: true, options: { combine_clip_ranges: combined } });
    nameTimes([
      ["0:10", "0:40"],
      ["1:00", "1:30"],
    ]);
    expect(seen.values?.clip_ranges).toEqual([
      { start_ms: 10_000, end_ms: 40_000 },
      { start_ms: 60_000, end_ms: 90_000 },
    ]);
    expect(seen.values?.clip_count).toBe(expected);
    expect(count()).toBeDisabled();
    expect(screen.getByText(note)).toBeInTheDocument();
    expect(within(screen.getByRole("radiogroup", { name: "Pace" })).getAllByRole("radio")[0]).toBeDisabled();
    expect(seen.blocked).toBe(false);
  });

  it("blocks while named clip times are missing or refused, and sends no ranges once they are not named", () => {
    const seen = setUp({ named: true });
    expect(seen.blocked).toBe(true);
    nameTimes([["0:10", "0:10.5"]]);
    expect(screen.getByText("Under a second")).toBeInTheDocument();
    expect(seen.blocked).toBe(true);

    fireEvent.change(screen.getByRole("textbox", { name: "End of clip 1" }), { target: { value: "0:30" } });
    expect(seen.blocked).toBe(false);
    expect(seen.values?.clip_ranges).toHaveLength(1);

    fireEvent.click(screen.getByRole("switch", { name: "Set the clip times myself" }));
    expect(seen.values?.clip_ranges).toEqual([]);
    expect(seen.values?.clip_count).toBe(5);
  });
});

describe("the choices of the form", () => {
  it("never lets the last shape go, which still looks chosen", () => {
    const seen = setUp();
    const held = (name: RegExp) => {
      const button = toggle("Shapes", name);
      expect(button).toBeEnabled();
      expect(button).toHaveAttribute("aria-pressed", "true");
      expect(button).toHaveAttribute("aria-disabled", "true");
      return button;
    };
    fireEvent.click(held(/Vertical/));
    expect(seen.values?.aspect_ratios ?? ["9:16"]).toEqual(["9:16"]);
    fireEvent.click(toggle("Shapes", /Square/));
    expect(seen.values?.aspect_ratios).toEqual(["9:16", "1:1"]);
    expect(toggle("Shapes", /Vertical/)).not.toHaveAttribute("aria-disabled");
    fireEvent.click(toggle("Shapes", /Vertical/));
    expect(seen.values?.aspect_ratios).toEqual(["1:1"]);
    fireEvent.click(held(/Square/));
    expect(seen.values?.aspect_ratios).toEqual(["1:1"]);
  });

  it("lets Automatic keep at least one layout, and is back to all of them with null", () => {
    const seen = setUp();
    for (const name of [/Follow the speaker/, /Crop into the action/, /A pane each/, /A grid/]) {
      fireEvent.click(toggle("Applicable auto layout", name));
    }
    expect(seen.values?.allowed_layouts).toEqual(["blurred_background"]);
    expect(toggle("Applicable auto layout", /blurred edges/)).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByText("Automatic needs at least one layout to choose from.")).toBeInTheDocument();
    expect(screen.queryByRole("switch", { name: "Pin the first speaker" })).not.toBeInTheDocument();

    for (const name of [/Follow the speaker/, /Crop into the action/, /A pane each/, /A grid/]) {
      fireEvent.click(toggle("Applicable auto layout", name));
    }
    expect(seen.values?.allowed_layouts).toBeNull();
  });

  it.each<[string, Partial<RunOptions>, boolean]>([
    ["Automatic with every layout", {}, true],
    ["Automatic without panes or grids", { allowed_layouts: ["active_speaker", "action_crop"] }, false],
    ["a grid chosen", { layout: "grid" }, true],
    ["another layout chosen", { layout: "letterbox" }, false],
  ])("offers pinning the first speaker for %s: %s", (_case, options, offered) => {
    setUp({ options });
    expect(screen.queryByRole("switch", { name: "Pin the first speaker" }) !== null).toBe(offered);
  });

  it("offers the presets in the order of their values", () => {
    setUp();
    const labels = within(screen.getByRole("radiogroup", { name: "Content type" }))
      .getAllByRole("radio")
      .map((radio) => radio.firstChild?.textContent);
    expect(labels).toEqual([
      "Demo & how-to",
      "Educational",
      "Entertainment",
      "Film & Animation",
      "Gaming",
      "Music",
      "Pets & Animals",
      "Podcast",
      "Sports",
      "Vlog",
    ]);
  });

  it("follows the preset's layout until the user picks one", () => {
    const seen = setUp();
    fireEvent.click(screen.getByRole("radio", { name: /Gaming/ }));
    expect(seen.values).toMatchObject({ preset: "gaming", layout: "action_crop" });
    fireEvent.click(screen.getByRole("radio", { name: /A grid/ }));
    fireEvent.click(screen.getByRole("radio", { name: /Podcast/ }));
    expect(seen.values).toMatchObject({ preset: "podcast", layout: "grid" });
  });

  it("turning transcription off turns captions off and locks what reads the words", () => {
    const seen = setUp({ options: { language: "fr" } });
    fireEvent.click(screen.getByRole("switch", { name: "Transcribe the speech" }));
    expect(seen.values).toMatchObject({ transcribe: false, captions: false, language: null });
    expect(screen.getByRole("switch", { name: "Burn captions into the clips" })).toBeDisabled();
    expect(screen.getByRole("combobox", { name: "Spoken language" })).toBeDisabled();
    expect(screen.getByText("Transcription is off, so there are no captions to style.")).toBeInTheDocument();
  });

  it("warns when the brand outline is too close to the text, and sets a colour back to the template's own", () => {
    const seen = setUp({ options: { brand_text: "#ffffff" } });
    fireEvent.input(screen.getByLabelText("Outline"), { target: { value: "#eeeeee" } });
    expect(seen.values?.brand_outline).toBe("#eeeeee");
    expect(screen.getByText(/^That outline is too close in tone to the text/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Outline: use the template’s own" }));
    expect(seen.values?.brand_outline).toBeNull();
    expect(screen.getByText(/^An outline too close in tone to the text is refused/)).toBeInTheDocument();
  });
});

describe("the caption look of the form", () => {
  const section = (title: string) => screen.getByRole("region", { name: title });
  const preview = () => screen.getByRole("img", { name: "Caption preview" });
  const styles = () => screen.getByRole("radiogroup", { name: "Caption style" });
  const tile = (label: string) => within(styles()).getByRole("img", { name: label });

  it.each<[string, Partial<RunOptions>, string, boolean]>([
    ["captions on", {}, "How should the captions look?", true],
    [
      "captions off",
      { captions: false },
      "Captions are off, so none will be drawn. The look is kept for when they are turned back on.",
      false,
    ],
    [
      "transcription off",
      { transcribe: false, captions: false },
      "Transcription is off, so there are no captions to style.",
      false,
    ],
  ])("with %s", (_case, options, hint, open) => {
    setUp({ options });
    expect(within(section("Caption style")).getByText(hint)).toBeInTheDocument();
    const controls = [
      ...within(screen.getByRole("radiogroup", { name: "Caption style" })).getAllByRole("radio"),
      screen.getByRole("slider", { name: "Caption size" }),
      screen.getByLabelText("Accent"),
      screen.getByLabelText("Text"),
      screen.getByLabelText("Outline"),
      screen.getByRole("switch", { name: "Force capitals" }),
    ];
    for (const control of controls) expect(control).toHaveProperty("disabled", !open);
    for (const title of ["Caption style", "Caption size", "Brand colours", "Preview"]) {
      expect(section(title).getAttribute("aria-disabled")).toBe(open ? null : "true");
    }
    expect(preview()).toBeInTheDocument();
  });

  it("lists every style once with its label and hint, the starting style first, each with its sample tile", () => {
    setUp();
    const entries = within(styles()).getAllByRole("radio");
    expect(screen.getAllByRole("radiogroup", { name: /Caption style/ })).toHaveLength(1);
    expect(entries.map((entry) => entry.getAttribute("aria-label"))).toEqual([
      "Spotlight — The spoken word on a red block",
      "Bold social — Large, outlined, word highlighting",
      "Boxed — White on solid black, for screen recordings",
      "Centred — In the middle, for a quote or a punchline",
      "Clean — Sentence case with a soft backing box",
      "Contrast — Black on white, for bright footage",
      "Headline — Very large, high in the frame",
      "Karaoke — The spoken word in green",
      "Neon — Cyan and magenta, for saturated footage",
      "Reveal — Words appear as they are spoken",
      "Subtitle — Small and plain, out of the way",
      "Ticker — A small line along the bottom",
      "Warm — Cream and amber, for warm light",
    ]);
    expect(entries.map((entry) => within(entry).getByRole("img").getAttribute("aria-label"))).toEqual(
      entries.map((entry) => entry.getAttribute("aria-label")?.split(" — ")[0]),
    );
    expect(within(tile("Karaoke")).getByText("THE QUICK BROWN")).toBeInTheDocument();
    expect(within(tile("Karaoke")).getByText("FOX").style.color).toBe("rgb(74, 222, 128)");
    expect(within(tile("Clean")).getByText("fox")).toBeInTheDocument();
  });

  it("draws the tiles and the preview in the chosen style with the brand's colours and size", () => {
    const seen = setUp();
    fireEvent.click(screen.getByRole("radio", { name: /^Karaoke/ }));
    expect(seen.values?.caption_style).toBe("karaoke");
    expect(within(preview()).getByText("WORD").style.color).toBe("rgb(74, 222, 128)");

    fireEvent.input(screen.getByLabelText("Accent"), { target: { value: "#ff0000" } });
    expect(within(preview()).getByText("WORD").style.color).toBe("rgb(255, 0, 0)");
    expect(within(tile("Karaoke")).getByText("FOX").style.color).toBe("rgb(255, 0, 0)");
    expect(within(tile("Spotlight")).getByText("FOX").style.backgroundColor).toBe("rgb(255, 0, 0)");

    const block = () => preview().querySelector<HTMLElement>('[data-slot="caption-block"]');
    const before = Number.parseFloat(block()?.style.fontSize ?? "");
    fireEvent.change(screen.getByRole("slider", { name: "Caption size" }), { target: { value: "1.4" } });
    expect(seen.values?.brand_scale).toBe(1.4);
    expect(screen.getByText("140%")).toBeInTheDocument();
    expect(Number.parseFloat(block()?.style.fontSize ?? "")).toBeCloseTo(before * 1.4, 6);

    fireEvent.click(screen.getByRole("radio", { name: /^Clean/ }));
    expect(within(preview()).getByText("Every")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("switch", { name: "Force capitals" }));
    expect(within(preview()).getByText("EVERY")).toBeInTheDocument();
    expect(within(tile("Clean")).getByText("THE QUICK BROWN")).toBeInTheDocument();
  });
});

describe("what to look for", () => {
  const lookFor = () => screen.getByRole("textbox", { name: "Look for" });
  const suggestButton = () => screen.getByRole("button", { name: /Suggest/ });

  it.each<[string, Suggest, string, string | null, string | null]>([
    ["a suggestion replaces the text, trimmed", async () => "  the bits about pricing \n", "the bits about pricing", null, null],
    ["an empty answer leaves the text", async () => null, "my own words", NOTHING_SUGGESTED, null],
    ["an answer of white space leaves the text", async () => " \n\t", "my own words", NOTHING_SUGGESTED, null],
    ["a suggestion longer than the field is cut to its limit", async () => "a".repeat(600), "a".repeat(500), null, null],
    [
      "a failure shows its sentence",
      () => Promise.reject("the site refused this project: This account service is unavailable in Offline Edition."),
      "my own words",
      null,
      "The site refused this project: This account service is unavailable in Offline Edition.",
    ],
    ["a failure without words says to try again", () => Promise.reject(new Error("")), "my own words", null, SUGGESTION_FAILED],
  ])("%s", async (_case, onSuggest, text, note, failure) => {
    const seen = setUp({ options: { prompt: "my own words" }, onSuggest });
    await act(async () => fireEvent.click(suggestButton()));
    expect(lookFor()).toHaveValue(text);
    expect(seen.values?.prompt).toBe(text);
    expect(screen.getByText(`${text.length}/500`)).toBeInTheDocument();
    if (note) expect(screen.getByText(note)).toBeInTheDocument();
    else expect(screen.queryByText(NOTHING_SUGGESTED)).not.toBeInTheDocument();
    if (failure) expect(screen.getByRole("alert")).toHaveTextContent(failure);
    else expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("asks once at a time with a spinner, and keeps what was changed while it waited", async () => {
    let answer: (text: string) => void = () => undefined;
    const onSuggest = vi.fn(() => new Promise<string>((resolve) => (answer = resolve)));
    const seen = setUp({ onSuggest });
    fireEvent.click(suggestButton());
    expect(suggestButton()).toBeDisabled();
    expect(within(suggestButton()).getByRole("status", { name: "Loading" })).toBeInTheDocument();
    fireEvent.click(suggestButton());
    expect(onSuggest).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("radio", { name: /Gaming/ }));
    await act(async () => answer("every boss fight"));
    expect(seen.values).toMatchObject({ preset: "gaming", prompt: "every boss fight" });
    expect(suggestButton()).toBeEnabled();
    expect(within(suggestButton()).queryByRole("status")).not.toBeInTheDocument();

    fireEvent.click(suggestButton());
    expect(onSuggest).toHaveBeenCalledTimes(2);
  });

  it("keeps typed words, and an emptied field asks for nothing", () => {
    const seen = setUp();
    fireEvent.change(lookFor(), { target: { value: "the pricing bits" } });
    expect(seen.values?.prompt).toBe("the pricing bits");
    expect(screen.getByText("16/500")).toBeInTheDocument();
    fireEvent.change(lookFor(), { target: { value: "" } });
    expect(seen.values?.prompt).toBeNull();
  });

  it.each<[string, Setup, boolean, string]>([
    [
      "open while the words are read",
      {},
      false,
      "Leave this empty and QueskCut picks whatever scores best. Describe something — “the bits about pricing” — and it cuts only those.",
    ],
    [
      "locked while transcription is off",
      { options: { transcribe: false } },
      true,
      "Transcription is off, so there are no words to look through. Clips are found by what is on screen and how it sounds.",
    ],
    [
      "locked while clip times are named",
      { named: true },
      true,
      "You have named the times, so there is nothing left to look for.",
    ],
  ])("is %s", (_case, setup, locked, note) => {
    setUp({ ...setup, onSuggest: async () => "anything" });
    if (setup.named) nameTimes([["0:10", "0:40"]]);
    expect(lookFor().hasAttribute("disabled")).toBe(locked);
    expect(suggestButton().hasAttribute("disabled")).toBe(locked);
    expect(screen.getByText(note)).toBeInTheDocument();
    expect(screen.getByText("Only the transcript is read; the recording stays on this installation.")).toBeInTheDocument();
  });

  it.each<[string, Setup, boolean, boolean]>([
    ["with the service and a suggester: the field and its button", { onSuggest: async () => null }, true, true],
    ["with the service alone: the field without a button", {}, true, false],
    ["without the service: neither", { cloudAi: false, onSuggest: async () => null }, false, false],
  ])("%s", (_case, setup, field, button) => {
    setUp(setup);
    expect(screen.queryByRole("textbox", { name: "Look for" }) !== null).toBe(field);
    expect(screen.queryByRole("button", { name: /Suggest/ }) !== null).toBe(button);
  });
});
