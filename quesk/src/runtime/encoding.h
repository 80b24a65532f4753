#pragma once
// The encoder settings of the MP4 files the engine writes; the engine's bench
// encodes with the same ones.

#include <string>
#include <vector>

namespace quesk::runtime {

// H.264 and AAC, with the index up front so that playback starts before the file is whole,
// and a key frame every 2 s, so that a player sent anywhere decodes at most 2 s to get there
// (the encoder's own spacing is 250 frames, over 8 s).
inline std::vector<std::string> mp4_encoding(const std::string& preset, int crf, const std::string& audio_bitrate) {
  return {"-c:v",
          "libx264",
          "-preset",
          preset,
          "-crf",
          std::to_string(crf),
          "-force_key_frames",
          "expr:gte(t,n_forced*2)",
          "-c:a",
          "aac",
          "-b:a",
          audio_bitrate,
          "-movflags",
          "+faststart"};
}

// A rendered clip; a preview is quicker and rougher.
inline std::vector<std::string> clip_encoding(bool preview) {
  return mp4_encoding(preview ? "ultrafast" : "veryfast", preview ? 28 : 20, "128k");
}

}  // namespace quesk::runtime
