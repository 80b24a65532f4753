// The formats a clip is exported in, from the exports screen and from the editor.
import type { ExportSettings } from "@/lib/bridge/contract.gen";

export interface ExportPreset {
  id: string;
  name: string;
  describe: string;
  settings: ExportSettings;
  /** What its button says, when "Export as" and the name do not read well. */
  action?: string;
}

/** The clip in its own size and frame rate, its sound untouched: the editor's default, by the same name. */
export const AS_THE_CLIP_IS: ExportPreset = {
  id: "master",
  name: "As the clip is",
  describe: "MP4 in the clip's own size, its sound untouched",
  settings: { container: "mp4", video_codec: "h264", copy_audio: true },
  action: "Export as the clip is",
};

/** The formats made for the places clips are posted; the editor lists them after its default. */
export const EXPORT_PRESETS: readonly ExportPreset[] = [
  {
    id: "youtube",
    name: "YouTube",
    describe: "MP4 · 1080p",
    settings: { container: "mp4", video_codec: "h264", height: 1080, quality: 20 },
  },
  {
    id: "tiktok",
    name: "TikTok / Reels",
    describe: "MP4 · 1080p · 10 Mbps",
    settings: { container: "mp4", video_codec: "h264", height: 1080, frame_rate: 30, video_bitrate: 10000000 },
  },
  {
    id: "web",
    name: "Web",
    describe: "WebM · 1080p",
    settings: { container: "webm", video_codec: "vp9", height: 1080, quality: 32 },
  },
];

/** Every export choice, the clip as it is first. */
export const EXPORT_CHOICES: readonly ExportPreset[] = [AS_THE_CLIP_IS, ...EXPORT_PRESETS];

export const exportPreset = (id: string | null) => EXPORT_CHOICES.find((preset) => preset.id === id) ?? null;

export const exportAction = (preset: ExportPreset) => preset.action ?? `Export as ${preset.name}`;
