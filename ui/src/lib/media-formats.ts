// The video files a project can start from, written once: the choosers offer
// them and the notes name them.

const VIDEO_FORMATS = [
  { extension: "mp4", label: "MP4" },
  { extension: "mov", label: "MOV" },
  { extension: "m4v", label: "M4V" },
  { extension: "webm", label: "WebM" },
  { extension: "mkv", label: "MKV" },
  { extension: "avi", label: "AVI" },
];

export const VIDEO_EXTENSIONS = VIDEO_FORMATS.map((format) => format.extension);

export const VIDEO_FILTER = { name: "Video", extensions: VIDEO_EXTENSIONS };

const labels = VIDEO_FORMATS.map((format) => format.label);

/** "Supports MP4, MOV, … or AVI." */
export const VIDEO_FORMATS_NOTE = `Supports ${labels.slice(0, -1).join(", ")} or ${labels.at(-1)}.`;
