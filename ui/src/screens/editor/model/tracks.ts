// The timeline's tracks and the names the user sees for them.
export const TRACKS = ["video", "broll", "overlay", "text", "captions", "audio", "voiceover", "music", "sfx"] as const;
export type TrackName = (typeof TRACKS)[number];
export const TRACK_NAMES: Readonly<Record<TrackName, string>> = {
  video: "Video",
  broll: "B-roll",
  overlay: "Images",
  text: "Text",
  captions: "Captions",
  audio: "Audio",
  voiceover: "Voiceover",
  music: "Music",
  sfx: "Effects",
};
