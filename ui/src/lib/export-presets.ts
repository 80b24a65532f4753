// The formats a clip is exported in, from the exports screen and from the editor.
import type { ExportSettings } from "@/lib/bridge/contract.gen";

export interface ExportPreset {
  id: string;
  name: string;
  describe: string;
  settings: ExportSettings;
}

export const EXPORT_PRESETS: readonly ExportPreset[] = [
  {
    id: "master",
    name: "Master",
    describe: "Whatever the clip already is",
    settings: { container: "mp4", video_codec: "h264", copy_audio: true },
  },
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

export const exportPreset = (id: string | null) => EXPORT_PRESETS.find((preset) => preset.id === id) ?? null;
