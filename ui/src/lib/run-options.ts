// The run options of a new project: the choices the form offers, with the
// values the engine receives and the words the screens show, and the object
// that is sent as the `options` argument of the create commands.
import { CAPTION_STYLES, type CaptionBrand } from "./caption-styles";
import { prepareBrandKit, showBrandKit } from "./bridge/commands";
import { type Capabilities, type ClipRange, JOB_OPTION_MEMBERS, type JobOptions, type JsonObject } from "./bridge/types";

export type { ClipRange };

/**
 * The run options as the create commands read them: every member written, an
 * absent one as null, but the allowed layouts, absent until the form first
 * reports a change (null means every automatic layout).
 */
export type RunOptions = {
  [Member in Exclude<keyof JobOptions, "allowed_layouts">]-?: Exclude<JobOptions[Member], undefined>;
} & Pick<JobOptions, "allowed_layouts">;

export type RunCapabilities = Pick<Capabilities, "cloud_ai" | "max_clips_per_project">;

export interface Choice {
  value: string;
  label: string;
  hint: string;
}

export const PRESETS: readonly Choice[] = [
  { value: "podcast", label: "Podcast", hint: "Interviews and conversation" },
  { value: "educational", label: "Educational", hint: "Explainers and lectures" },
  { value: "gaming", label: "Gaming", hint: "Gameplay, narrated or not" },
  { value: "vlog", label: "Vlog", hint: "Travel and daily life" },
  { value: "demo", label: "Demo & how-to", hint: "Cooking, training, making" },
  { value: "music", label: "Music", hint: "Performances, sets, videos" },
  { value: "sports", label: "Sports", hint: "Matches and highlights" },
  { value: "entertainment", label: "Entertainment", hint: "Comedy, shows and reactions" },
  { value: "film", label: "Film & Animation", hint: "Scenes and animated stories" },
  { value: "pets", label: "Pets & Animals", hint: "Companions and animal moments" },
];

/** The content type's name as the user chose it; an unknown value as it is. */
export const presetLabel = (value: string) => PRESETS.find((preset) => preset.value === value)?.label ?? value;

export const PACES: readonly Choice[] = [
  { value: "natural", label: "Natural", hint: "Only cuts genuine dead air" },
  { value: "fast", label: "Fast", hint: 'Tightens pauses and drops "um"' },
  { value: "aggressive", label: "Aggressive", hint: "Cuts hard, and sounds like it" },
];

export const CLIP_LENGTHS: readonly Choice[] = [
  { value: "auto", label: "Auto", hint: "Whatever suits the material" },
  { value: "short", label: "Under 30s", hint: "One idea, landing at once" },
  { value: "medium", label: "30 to 60s", hint: "The most common shape" },
  { value: "long", label: "60 to 90s", hint: "A claim and its support" },
  { value: "extended", label: "Over 90s", hint: "Room to build" },
  { value: "full", label: "Full Video", hint: "The whole recording, start to finish" },
];

export const FULL_LENGTH = "full";

/** Shapes in the order the engine is sent them. */
export const SHAPES: readonly Choice[] = [
  { value: "9:16", label: "Vertical", hint: "TikTok, Reels, Shorts" },
  { value: "4:5", label: "Portrait", hint: "Instagram and Facebook feeds" },
  { value: "1:1", label: "Square", hint: "Feeds that crop to a square" },
  { value: "16:9", label: "Landscape", hint: "YouTube and X" },
];

export interface LayoutChoice extends Choice {
  needs: string | null;
}

export const AUTOMATIC_LABEL = "Automatic";
export const AUTOMATIC_HINT = "Decided per clip";

export const LAYOUTS: readonly LayoutChoice[] = [
  { value: "active_speaker", label: "Follow the speaker", hint: "Keep subject in frame", needs: null },
  { value: "action_crop", label: "Crop into the action", hint: "Focus on key moments", needs: null },
  { value: "action_over_frame", label: "Action, whole frame below", hint: "Focus on action, bars below", needs: null },
  { value: "split_screen", label: "A pane each", hint: "Split screen layout", needs: "2 people on screen" },
  { value: "grid", label: "A grid", hint: "Multiple clips on screen", needs: "3–4 people on screen" },
  { value: "screenshare", label: "Screen share", hint: "Screen above, speaker below", needs: "a face on camera" },
  { value: "gameplay", label: "Gameplay", hint: "Speaker above, game below", needs: "a face on camera" },
  { value: "blurred_background", label: "Whole frame, blurred edges", hint: "Fill frame with soft blur", needs: null },
  { value: "letterbox", label: "Whole frame, bars", hint: "Cinematic bars", needs: null },
];

/** The only layouts Automatic may pick. */
export const AUTOMATIC_LAYOUTS = ["active_speaker", "action_crop", "split_screen", "grid", "blurred_background"] as const;

/** Layouts that give each person a pane, where the first speaker can be pinned on top. */
export const PANE_LAYOUTS = ["split_screen", "grid"] as const;

/** New projects start with it, so the form offers it first and the rest in their usual order. */
const DEFAULT_CAPTION_STYLE = "spotlight";

const RUN_CAPTION_STYLES = [
  DEFAULT_CAPTION_STYLE,
  ...CAPTION_STYLES.map(({ name }) => name).filter((name) => name !== DEFAULT_CAPTION_STYLE),
];

export interface Language {
  value: string;
  label: string;
  /** Whether the script can be drawn into the picture, not only written to a subtitle file. */
  burnable: boolean;
}

const language = (value: string, label: string, burnable: boolean): Language => ({ value, label, burnable });

export const LANGUAGES: readonly Language[] = [
  language("en", "English", true),
  language("es", "Spanish", true),
  language("pt", "Portuguese", true),
  language("fr", "French", true),
  language("de", "German", true),
  language("it", "Italian", true),
  language("nl", "Dutch", true),
  language("pl", "Polish", true),
  language("tr", "Turkish", true),
  language("ru", "Russian", true),
  language("uk", "Ukrainian", true),
  language("el", "Greek", true),
  language("ja", "Japanese", false),
  language("ko", "Korean", false),
  language("zh", "Chinese", false),
  language("hi", "Hindi", false),
  language("ar", "Arabic", false),
  language("he", "Hebrew", false),
];

export interface BrandKitChoice {
  id: number;
  name: string;
  /** Applied to every new project unless another is chosen. */
  is_default?: boolean;
}

/** What the form offers; the new project screen passes the standard choices. */
export interface RunOptionsChoices {
  presets: string[];
  caption_styles: string[];
  clip_lengths: string[];
  shapes: string[];
  layouts: string[];
  languages: string[];
  english_only: boolean;
  /** Unknown while the list is still loading; a kit is only judged against a known list. */
  brand_kits?: BrandKitChoice[];
}

const values = (choices: readonly { value: string }[]) => choices.map((choice) => choice.value);

export const STANDARD_CHOICES: RunOptionsChoices = {
  presets: values(PRESETS).sort(),
  caption_styles: RUN_CAPTION_STYLES,
  clip_lengths: values(CLIP_LENGTHS),
  shapes: values(SHAPES),
  layouts: values(LAYOUTS),
  languages: values(LANGUAGES),
  english_only: false,
};

const FRAMED_BY_ACTION = new Set(["gaming", "music", "sports", "vlog", "demo", "pets"]);

/** The layout a preset starts with; null is Automatic. */
export const defaultLayout = (preset: string): string | null => (FRAMED_BY_ACTION.has(preset) ? "action_crop" : null);

const FIRST_VALUES: RunOptions = {
  preset: "podcast",
  layout: null,
  caption_style: DEFAULT_CAPTION_STYLE,
  pace: "natural",
  brand_highlight: null,
  brand_text: null,
  brand_outline: null,
  brand_uppercase: null,
  brand_scale: null,
  brand_kit_id: null,
  brand_logo_path: null,
  brand_logo_corner: null,
  brand_logo_scale: null,
  brand_logo_opacity: null,
  brand_music_path: null,
  brand_music_gain: null,
  brand_ducking: null,
  brand_hook_card: null,
  brand_hook_seconds: null,
  model: "large-v3",
  language: null,
  translate: [],
  aspect_ratios: ["9:16"],
  prompt: null,
  clip_length: "auto",
  subject_tracking: true,
  captions: true,
  transcribe: true,
  clip_count: 5,
  clip_ranges: [],
  combine_clip_ranges: false,
  pin_first_speaker: false,
  describe_clips: false,
  preview: false,
};

/** Without the online service nothing may ask for descriptions, a prompt or subtitle languages. */
export function withinEdition(options: RunOptions, { cloud_ai }: Pick<RunCapabilities, "cloud_ai">): RunOptions {
  if (cloud_ai) return options;
  return { ...options, describe_clips: false, prompt: null, translate: [] };
}

type TranscriptionMembers = Pick<RunOptions, "transcribe" | "captions" | "language" | "translate" | "prompt">;

/** Off, nothing that reads the words is left asking for them. */
export function setTranscription<T extends TranscriptionMembers>(options: T, on: boolean): T {
  if (on) return { ...options, transcribe: true, captions: true };
  return { ...options, transcribe: false, captions: false, language: null, translate: [], prompt: null };
}

/**
 * The run options a template decides: the members that are run options, with a
 * value. Null leaves an option to the form; the template's name, category and
 * the like are not run options.
 */
function decidedBy(template: JsonObject): Partial<RunOptions> {
  return Object.fromEntries(
    Object.entries(template).filter(
      ([member, value]) => value !== null && (member in FIRST_VALUES || member === "allowed_layouts"),
    ),
  );
}

/** The first run options, from a template's when the user started from one. */
export function initialRunOptions(template: JsonObject | undefined, capabilities: Pick<RunCapabilities, "cloud_ai">): RunOptions {
  const decided = template ? decidedBy(template) : {};
  let options = { ...FIRST_VALUES, describe_clips: capabilities.cloud_ai, ...decided } as RunOptions;
  if (!("layout" in decided)) options.layout = defaultLayout(options.preset);
  if (!options.transcribe) options = { ...setTranscription(options, false), describe_clips: false };
  return withinEdition(options, capabilities);
}

/** A new preset; the layout follows it only while the user has left it at the old preset's. */
export function changePreset<T extends Pick<RunOptions, "preset" | "layout">>(options: T, preset: string): T {
  const layout = options.layout === defaultLayout(options.preset) ? defaultLayout(preset) : options.layout;
  return { ...options, preset, layout };
}

/** Keeps what the choices still offer and takes the fallback's value for the rest. */
export function fitOptionsToChoices(options: RunOptions, choices: RunOptionsChoices, fallback: RunOptions): RunOptions {
  const offered = (list: string[], value: string) => list.includes(value);
  const shapes = options.aspect_ratios.filter((shape) => offered(choices.shapes, shape));
  const kit = options.brand_kit_id;
  const kitGone = kit !== null && choices.brand_kits !== undefined && !choices.brand_kits.some(({ id }) => id === kit);
  return {
    ...options,
    aspect_ratios: shapes.length > 0 ? shapes : fallback.aspect_ratios,
    brand_kit_id: kitGone ? fallback.brand_kit_id : kit,
    preset: offered(choices.presets, options.preset) ? options.preset : fallback.preset,
    caption_style: offered(choices.caption_styles, options.caption_style) ? options.caption_style : fallback.caption_style,
    clip_length: offered(choices.clip_lengths, options.clip_length) ? options.clip_length : fallback.clip_length,
    layout: options.layout === null || offered(choices.layouts, options.layout) ? options.layout : fallback.layout,
    language: options.language === null || offered(choices.languages, options.language) ? options.language : fallback.language,
    translate: options.translate.filter((code) => offered(choices.languages, code)),
  };
}

const BRAND_MEMBERS = JOB_OPTION_MEMBERS.filter((member) => member.startsWith("brand_"));

export function clearBrandOptions(options: RunOptions): RunOptions {
  return { ...options, ...Object.fromEntries(BRAND_MEMBERS.map((member) => [member, null])) };
}

/** A brand kit as `show_brand_kit` answers it; any member may be null. */
export interface BrandKit {
  id: number;
  logo_uuid?: string | null;
  logo_name?: string | null;
  logo_corner?: string | null;
  logo_scale?: number | null;
  logo_opacity?: number | null;
  music_uuid?: string | null;
  music_name?: string | null;
  music_gain?: number | null;
  ducking?: boolean | null;
  hook_card?: boolean | null;
  hook_seconds?: number | null;
  highlight?: string | null;
  text?: string | null;
  outline?: string | null;
  uppercase?: boolean | null;
  scale?: number | null;
}

interface PreparedFiles {
  logo?: string | null;
  music?: string | null;
}

const given = <T>(value: T | null | undefined): value is T => value !== null && value !== undefined;

/** The run option members a brand kit sets, after its watermark and music are copied where a run can read them. */
export async function brandKitOptions(kit: BrandKit): Promise<Partial<RunOptions>> {
  const files = [];
  if (given(kit.logo_uuid)) files.push({ collection: "logo", uuid: kit.logo_uuid, name: kit.logo_name ?? "watermark" });
  if (given(kit.music_uuid)) files.push({ collection: "music", uuid: kit.music_uuid, name: kit.music_name ?? "music" });
  const prepared: PreparedFiles = files.length > 0 ? ((await prepareBrandKit(kit.id, files)) as PreparedFiles) : {};
  const logo = prepared.logo ?? null;
  const music = prepared.music ?? null;
  const hookCard = kit.hook_card ?? null;
  return {
    brand_kit_id: kit.id,
    brand_logo_path: logo,
    brand_logo_corner: logo ? (kit.logo_corner ?? null) : null,
    brand_logo_scale: logo ? (kit.logo_scale ?? null) : null,
    brand_logo_opacity: logo ? (kit.logo_opacity ?? null) : null,
    brand_music_path: music,
    brand_music_gain: music ? (kit.music_gain ?? null) : null,
    brand_ducking: music ? (kit.ducking ?? null) : null,
    brand_hook_card: hookCard,
    brand_hook_seconds: hookCard ? (kit.hook_seconds ?? null) : null,
    ...(given(kit.highlight) && { brand_highlight: kit.highlight }),
    ...(given(kit.text) && { brand_text: kit.text }),
    ...(given(kit.outline) && { brand_outline: kit.outline }),
    ...(given(kit.uppercase) && { brand_uppercase: kit.uppercase }),
    ...(given(kit.scale) && { brand_scale: kit.scale }),
  };
}

/** The members of the brand kit with this id, looked up as it stands now. */
export async function brandKitOptionsById(id: number): Promise<Partial<RunOptions>> {
  const { kit } = await showBrandKit(id);
  return brandKitOptions(kit as unknown as BrandKit);
}

/** What the run options form edits: the project name and the run options it has controls for. */
export interface RunOptionsFormValues {
  name: string;
  prompt: string | null;
  preset: string;
  layout: string | null;
  pin_first_speaker: boolean;
  allowed_layouts: string[] | null;
  caption_style: string;
  captions: boolean;
  transcribe: boolean;
  pace: string;
  aspect_ratios: string[];
  clip_length: string;
  clip_count: number;
  clip_ranges: ClipRange[];
  combine_clip_ranges: boolean;
  subject_tracking: boolean;
  language: string | null;
  translate: string[];
  brand_highlight: string | null;
  brand_text: string | null;
  brand_outline: string | null;
  brand_uppercase: boolean;
  brand_scale: number;
  brand_kit_id: number | null;
}

export function optionsToFormValues(options: RunOptions, name: string): RunOptionsFormValues {
  return {
    name,
    prompt: options.prompt,
    preset: options.preset,
    layout: options.layout,
    pin_first_speaker: options.pin_first_speaker ?? false,
    allowed_layouts: options.allowed_layouts ?? null,
    caption_style: options.caption_style,
    captions: options.captions,
    transcribe: options.transcribe,
    pace: options.pace,
    aspect_ratios: options.aspect_ratios,
    clip_length: options.clip_length,
    clip_count: options.clip_count,
    clip_ranges: options.clip_ranges,
    combine_clip_ranges: options.combine_clip_ranges ?? false,
    subject_tracking: options.subject_tracking,
    language: options.language,
    translate: options.translate,
    brand_highlight: options.brand_highlight,
    brand_text: options.brand_text,
    brand_outline: options.brand_outline,
    brand_uppercase: options.brand_uppercase ?? false,
    brand_scale: options.brand_scale ?? 1,
    brand_kit_id: options.brand_kit_id,
  };
}

/** The brand colours, capitals and size the captions of this run are drawn with. */
export function captionBrand(
  values: Pick<RunOptionsFormValues, "brand_highlight" | "brand_text" | "brand_outline" | "brand_uppercase" | "brand_scale">,
): CaptionBrand {
  return {
    highlight: values.brand_highlight,
    text: values.brand_text,
    outline: values.brand_outline,
    uppercase: values.brand_uppercase,
    scale: values.brand_scale,
  };
}

const inShapeOrder = (shapes: string[]) => values(SHAPES).filter((shape) => shapes.includes(shape));

/** Writes the form's values into the run options; the brand kit members only change through a kit. */
export function formValuesToOptions(
  options: RunOptions,
  form: RunOptionsFormValues,
  { cloud_ai }: Pick<RunCapabilities, "cloud_ai">,
): RunOptions {
  return {
    ...options,
    preset: form.preset,
    layout: form.layout,
    caption_style: form.caption_style,
    pace: form.pace,
    brand_highlight: form.brand_highlight,
    brand_text: form.brand_text,
    brand_outline: form.brand_outline,
    brand_uppercase: form.brand_uppercase,
    brand_scale: form.brand_scale,
    aspect_ratios: inShapeOrder(form.aspect_ratios),
    subject_tracking: form.subject_tracking,
    captions: form.captions,
    transcribe: form.transcribe,
    language: form.language,
    translate: cloud_ai ? form.translate : [],
    clip_length: form.clip_length,
    prompt: cloud_ai ? form.prompt : null,
    clip_count: form.clip_count,
    clip_ranges: form.clip_ranges,
    combine_clip_ranges: form.combine_clip_ranges,
    describe_clips: cloud_ai && form.transcribe,
    pin_first_speaker: form.pin_first_speaker,
    allowed_layouts: form.allowed_layouts,
  };
}

/** What decides the number of clips a run makes. */
export interface ClipCountInputs {
  /** The clip times are named and at least one of them parses. */
  timesInForce: boolean;
  combined: boolean;
  parsedRanges: number;
  clipLength: string;
  /** The text of "Clips to produce". */
  typed: string;
  current: number;
}

export function derivedClipCount({ timesInForce, combined, parsedRanges, clipLength, typed, current }: ClipCountInputs): number {
  if (timesInForce) return combined ? 1 : parsedRanges;
  if (clipLength === FULL_LENGTH) return 1;
  return typed.trim() === "" ? current : Number(typed);
}

/** The count written into the run options: a typed 0 or a non-number keeps the current count. */
export function clipCountToStore(inputs: ClipCountInputs): number {
  const count = derivedClipCount(inputs);
  return count === 0 || Number.isNaN(count) ? inputs.current : count;
}

/** Why a clip count cannot be run, or null when it can. */
export function clipCountProblem(count: number, limit: number | null): string | null {
  if (!Number.isSafeInteger(count) || count < 1) return "Choose a positive whole number of clips.";
  if (limit !== null && count > limit) return `Choose up to ${limit} clips per project.`;
  return null;
}
