import { describe, expect, it } from "vitest";
import { JOB_OPTION_MEMBERS } from "@/lib/bridge/types";
import { installFakeBridge } from "@/test/fake-bridge";
import {
  type BrandKit,
  brandKitOptions,
  changePreset,
  clearBrandOptions,
  type ClipCountInputs,
  clipCountProblem,
  clipCountToStore,
  derivedClipCount,
  fitOptionsToChoices,
  formValuesToOptions,
  initialRunOptions,
  optionsToFormValues,
  type RunOptions,
  STANDARD_CHOICES,
  setTranscription,
} from "./run-options";

const OFFLINE = { cloud_ai: false };
const CLOUD = { cloud_ai: true };

describe("the first run options", () => {
  it("hold every member the create commands read but the allowed layouts, in their order, with nothing this edition refuses", () => {
    const options = initialRunOptions(undefined, OFFLINE);
    expect(Object.keys(options)).toEqual(JOB_OPTION_MEMBERS.filter((member) => member !== "allowed_layouts"));
    expect(options).toMatchObject({
      preset: "podcast",
      layout: null,
      caption_style: "spotlight",
      pace: "natural",
      model: "large-v3",
      aspect_ratios: ["9:16"],
      clip_length: "auto",
      clip_count: 5,
      clip_ranges: [],
      translate: [],
      prompt: null,
      describe_clips: false,
      preview: false,
    });
  });

  it.each<[string, Record<string, unknown> | undefined, typeof OFFLINE, Partial<RunOptions>]>([
    ["with cloud features, descriptions are asked for", undefined, CLOUD, { describe_clips: true }],
    ["a template's preset brings its layout", { preset: "gaming" }, OFFLINE, { preset: "gaming", layout: "action_crop" }],
    ["a template's own layout wins", { preset: "gaming", layout: "grid" }, OFFLINE, { layout: "grid" }],
    [
      "what a template leaves to the form, and what is not a run option, is not laid over",
      {
        name: "Mine",
        slug: "mine",
        built_in: false,
        preset: "gaming",
        layout: null,
        transcribe: null,
        caption_style: null,
        clip_length: "short",
      },
      OFFLINE,
      {
        preset: "gaming",
        layout: "action_crop",
        transcribe: true,
        captions: true,
        caption_style: "spotlight",
        clip_length: "short",
      },
    ],
    ["a template's pin of the first speaker is kept", { pin_first_speaker: true }, OFFLINE, { pin_first_speaker: true }],
    [
      "a template without transcription turns off all that reads the words",
      { transcribe: false, captions: true, language: "fr", translate: ["de"], prompt: "x", describe_clips: true },
      CLOUD,
      { transcribe: false, captions: false, language: null, translate: [], prompt: null, describe_clips: false },
    ],
    [
      "without cloud features a template's cloud options are dropped",
      { prompt: "pricing", translate: ["es"], describe_clips: true },
      OFFLINE,
      { prompt: null, translate: [], describe_clips: false },
    ],
  ])("%s", (_case, template, capabilities, expected) => {
    const options = initialRunOptions(template, capabilities);
    expect(options).toMatchObject(expected);
    expect(Object.keys(options).filter((member) => !(JOB_OPTION_MEMBERS as readonly string[]).includes(member))).toEqual([]);
  });
});

describe("operations on the run options", () => {
  const first = initialRunOptions(undefined, OFFLINE);

  it.each<[string, string | null, string, string, string | null]>([
    ["a layout still Automatic follows the new preset", null, "podcast", "gaming", "action_crop"],
    ["a layout still at the preset's own goes back to Automatic", "action_crop", "gaming", "podcast", null],
    ["a layout chosen by hand stays", "grid", "gaming", "podcast", "grid"],
    ["a layout chosen by hand stays over Automatic", "grid", "podcast", "gaming", "grid"],
  ])("changing the preset: %s", (_case, layout, from, to, expected) => {
    expect(changePreset({ ...first, preset: from, layout }, to)).toMatchObject({ preset: to, layout: expected });
  });

  it("turning transcription off and on again leaves captions on and nothing that read the words", () => {
    const asked = { ...first, language: "fr", translate: ["de"], prompt: "pricing" };
    const off = setTranscription(asked, false);
    expect(off).toMatchObject({ transcribe: false, captions: false, language: null, translate: [], prompt: null });
    expect(setTranscription(off, true)).toMatchObject({ transcribe: true, captions: true, language: null, translate: [] });
  });

  it("clearing the brand sets all fifteen brand members to null and nothing else", () => {
    const branded = { ...first, brand_kit_id: 4, brand_text: "#ffffff", brand_scale: 1.2, brand_hook_card: true, preset: "vlog" };
    const cleared = clearBrandOptions(branded);
    expect(Object.entries(cleared).filter(([member, value]) => member.startsWith("brand_") && value !== null)).toEqual([]);
    expect(cleared.preset).toBe("vlog");
  });

  it.each<[string, Partial<RunOptions>, Partial<RunOptions>]>([
    ["shapes not offered are dropped", { aspect_ratios: ["2:1", "1:1"] }, { aspect_ratios: ["1:1"] }],
    ["no shape left takes the fallback's", { aspect_ratios: ["2:1"] }, { aspect_ratios: ["9:16"] }],
    [
      "unknown preset, caption style and clip length take the fallback's",
      { preset: "news", caption_style: "fancy", clip_length: "epic" },
      { preset: "podcast", caption_style: "spotlight", clip_length: "auto" },
    ],
    ["a layout not offered takes the fallback's", { layout: "mosaic" }, { layout: null }],
    ["a language not offered takes the fallback's", { language: "xx" }, { language: null }],
    ["subtitle languages not offered are dropped", { translate: ["xx", "de"] }, { translate: ["de"] }],
    [
      "what is offered stays",
      { layout: "grid", language: "ja", pace: "fast", caption_style: "warm" },
      { layout: "grid", language: "ja", pace: "fast", caption_style: "warm" },
    ],
  ])("fitting to the choices: %s", (_case, stored, expected) => {
    expect(fitOptionsToChoices({ ...first, ...stored }, STANDARD_CHOICES, first)).toMatchObject(expected);
  });

  it("offers the caption styles with the starting one first, then in the table's order", () => {
    expect(STANDARD_CHOICES.caption_styles).toEqual([
      "spotlight",
      "bold_social",
      "boxed",
      "centred",
      "clean",
      "contrast",
      "headline",
      "karaoke",
      "neon",
      "reveal",
      "subtitle",
      "ticker",
      "warm",
    ]);
  });

  it.each<[string, typeof STANDARD_CHOICES.brand_kits, number | null]>([
    ["a kit still listed stays", [{ id: 7, name: "Studio" }], 7],
    ["a kit no longer listed goes", [{ id: 8, name: "Other" }], null],
    ["a kit stays while the list is not known", undefined, 7],
  ])("fitting to the choices: %s", (_case, brand_kits, expected) => {
    expect(fitOptionsToChoices({ ...first, brand_kit_id: 7 }, { ...STANDARD_CHOICES, brand_kits }, first).brand_kit_id).toBe(
      expected,
    );
  });
});

describe("writing the form back", () => {
  const first = initialRunOptions(undefined, OFFLINE);
  const form = optionsToFormValues(first, "Talk");

  it("reads missing and null members as the form shows them", () => {
    const stored = { ...first } as Partial<RunOptions>;
    delete stored.pin_first_speaker;
    delete stored.combine_clip_ranges;
    expect(optionsToFormValues(stored as RunOptions, "Talk")).toMatchObject({
      name: "Talk",
      pin_first_speaker: false,
      combine_clip_ranges: false,
      allowed_layouts: null,
      brand_uppercase: false,
      brand_scale: 1,
    });
  });

  it("sends the shapes in their fixed order whatever the order they were chosen in", () => {
    const written = formValuesToOptions(first, { ...form, aspect_ratios: ["16:9", "9:16", "1:1", "4:5"] }, OFFLINE);
    expect(written.aspect_ratios).toEqual(["9:16", "4:5", "1:1", "16:9"]);
  });

  it("adds the allowed layouts with the first change, completing the members the create commands read", () => {
    const written = formValuesToOptions(first, form, OFFLINE);
    expect(Object.keys(written).sort()).toEqual([...JOB_OPTION_MEMBERS].sort());
    expect(written.allowed_layouts).toBeNull();
  });

  it.each<[string, typeof OFFLINE, Partial<RunOptions>]>([
    [
      "without cloud features never a prompt, subtitles or descriptions",
      OFFLINE,
      { prompt: null, translate: [], describe_clips: false },
    ],
    ["with cloud features the form's own", CLOUD, { prompt: "pricing", translate: ["de"], describe_clips: true }],
  ])("%s", (_case, capabilities, expected) => {
    const written = formValuesToOptions(first, { ...form, prompt: "pricing", translate: ["de"] }, capabilities);
    expect(written).toMatchObject(expected);
  });

  it("leaves the members a brand kit set alone", () => {
    const kitted = { ...first, brand_kit_id: 3, brand_logo_path: "/brand/logo.png", brand_music_gain: 0.4 };
    expect(formValuesToOptions(kitted, { ...form, brand_kit_id: null }, OFFLINE)).toMatchObject({
      brand_kit_id: 3,
      brand_logo_path: "/brand/logo.png",
      brand_music_gain: 0.4,
    });
  });
});

describe("a brand kit's members", () => {
  const kit: BrandKit = {
    id: 3,
    logo_uuid: "logo-1",
    logo_name: null,
    logo_corner: "top_right",
    logo_scale: 0.2,
    logo_opacity: 0.9,
    music_uuid: "music-1",
    music_name: "Bed",
    music_gain: 0.5,
    ducking: true,
    hook_card: false,
    hook_seconds: 3,
    highlight: "#ff0000",
    text: null,
    outline: null,
    uppercase: null,
    scale: 1.1,
  };

  it("prepares the watermark and the music and takes their settings only for what came back", async () => {
    const fake = installFakeBridge({ prepare_brand_kit: () => ({ logo: "/brand/3/logo.png" }) });
    const members = await brandKitOptions(kit);
    expect(fake.callsOf("prepare_brand_kit")).toEqual([
      {
        kit: 3,
        files: [
          { collection: "logo", uuid: "logo-1", name: "watermark" },
          { collection: "music", uuid: "music-1", name: "Bed" },
        ],
      },
    ]);
    expect(members).toEqual({
      brand_kit_id: 3,
      brand_logo_path: "/brand/3/logo.png",
      brand_logo_corner: "top_right",
      brand_logo_scale: 0.2,
      brand_logo_opacity: 0.9,
      brand_music_path: null,
      brand_music_gain: null,
      brand_ducking: null,
      brand_hook_card: false,
      brand_hook_seconds: null,
      brand_highlight: "#ff0000",
      brand_scale: 1.1,
    });
  });

  it("asks nothing of a kit without a watermark or music, and keeps the hook length while the hook card is on", async () => {
    const fake = installFakeBridge({});
    const members = await brandKitOptions({ id: 9, hook_card: true, hook_seconds: 2.5 });
    expect(fake.callsOf("prepare_brand_kit")).toEqual([]);
    expect(members).toMatchObject({ brand_kit_id: 9, brand_logo_path: null, brand_hook_card: true, brand_hook_seconds: 2.5 });
  });
});

describe("the clip count", () => {
  const inputs = (changes: Partial<ClipCountInputs>): ClipCountInputs => ({
    timesInForce: false,
    combined: false,
    parsedRanges: 0,
    clipLength: "auto",
    typed: "5",
    current: 5,
    ...changes,
  });

  it.each<[string, Partial<ClipCountInputs>, number | null, number, string | null]>([
    ["a typed number", { typed: "7" }, null, 7, null],
    ["an emptied field keeps the current count", { typed: "", current: 4 }, null, 4, null],
    ["a typed 0", { typed: "0" }, null, 0, "Choose a positive whole number of clips."],
    ["a typed 2.5", { typed: "2.5" }, null, 2.5, "Choose a positive whole number of clips."],
    ["a typed word", { typed: "many" }, null, Number.NaN, "Choose a positive whole number of clips."],
    ["a count over the limit", { typed: "21" }, 20, 21, "Choose up to 20 clips per project."],
    ["a count at the limit", { typed: "20" }, 20, 20, null],
    ["any count without a limit", { typed: "500" }, null, 500, null],
    ["the full recording", { clipLength: "full", typed: "9" }, null, 1, null],
    ["named ranges", { timesInForce: true, parsedRanges: 3, clipLength: "full" }, null, 3, null],
    ["named ranges joined", { timesInForce: true, parsedRanges: 3, combined: true }, null, 1, null],
    ["more named ranges than the limit", { timesInForce: true, parsedRanges: 21 }, 20, 21, "Choose up to 20 clips per project."],
  ])("%s", (_case, changes, limit, count, problem) => {
    expect(derivedClipCount(inputs(changes))).toBe(count);
    expect(clipCountProblem(count, limit)).toBe(problem);
  });

  it.each<[string, string, number]>([
    ["a typed 0 keeps the current count", "0", 5],
    ["a typed word keeps the current count", "many", 5],
    ["a typed number is kept", "8", 8],
  ])("stored: %s", (_case, typed, stored) => {
    expect(clipCountToStore(inputs({ typed }))).toBe(stored);
  });
});
