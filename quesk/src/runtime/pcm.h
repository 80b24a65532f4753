#pragma once
// Mono 16-bit sound as samples in memory.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "runtime/environment.h"

namespace quesk::runtime {

struct Pcm {
  std::uint32_t sample_rate = 0;
  std::vector<std::int16_t> samples;
  std::uint64_t duration_ms() const { return sample_rate ? samples.size() * 1000ULL / sample_rate : 0; }
};

// Any file ffmpeg reads, mixed down to one channel at `sample_rate`: its
// sound track `track` (counted from 0) where it has several.
Pcm decode_pcm(const Environment& env, const std::filesystem::path& file, std::uint32_t sample_rate,
               std::uint32_t track = 0);
// A 16-bit mono WAV file this engine wrote.
Pcm read_wav(const std::filesystem::path& file);

// Level of a stretch of samples in dB below full scale (floor -100).
double level_db(const std::int16_t* samples, std::size_t count);

}  // namespace quesk::runtime
