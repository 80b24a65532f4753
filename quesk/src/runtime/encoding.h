#pragma once
// The encoder settings of the MP4 files the engine writes; the engine's bench
// encodes with the same ones.

#include <string>
#include <vector>

namespace quesk::runtime {

// H.264 and AAC, with the index up front so that playback starts before the file is whole.
inline std::vector<std::string> mp4_encoding(const std::string& preset, int crf, const std::string& audio_bitrate) {
  return {"-c:v", "libx264", "-preset", preset,        "-crf",      std::to_string(crf),
          "-c:a", "aac",     "-b:a",    audio_bitrate, "-movflags", "+faststart"};
}

// A rendered clip; a preview is quicker and rougher.
inline std::vector<std::string> clip_encoding(bool preview) {
  return mp4_encoding(preview ? "ultrafast" : "veryfast", preview ? 28 : 20, "128k");
}

}  // namespace quesk::runtime
