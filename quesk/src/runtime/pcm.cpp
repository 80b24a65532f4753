/*
 * Brings sound into memory as mono 16-bit samples, either from ffmpeg's raw output or from the
 * chunks of a WAV file, and measures how loud a stretch is. Both readers copy little-endian bytes
 * straight into the samples, which relies on a little-endian machine.
 */
#include "runtime/pcm.h"

#include <cmath>
#include <cstring>

#include "core/files.h"
#include "runtime/failure.h"
#include "runtime/media.h"

namespace quesk::runtime {

Pcm decode_pcm(const Environment& env, const std::filesystem::path& file, std::uint32_t sample_rate,
               std::uint32_t track) {
  auto argv = ffmpeg_command(env);
  argv.insert(argv.end(), {"-i", media_url(file), "-map", "0:a:" + std::to_string(track), "-ac", "1", "-ar", std::to_string(sample_rate), "-f", "s16le",
                           "-acodec", "pcm_s16le", "pipe:1"});
  Pcm pcm;
  pcm.sample_rate = sample_rate;
  std::string bytes;
  const auto result = run_tool(argv, [&](std::string_view piece) { bytes.append(piece); });
  if (result.exit_code != 0) fail_after_ffmpeg(result, "read the sound of " + file.filename().string());
  // Halving drops an odd last byte, so the copy never holds half a sample.
  pcm.samples.resize(bytes.size() / 2);
  std::memcpy(pcm.samples.data(), bytes.data(), pcm.samples.size() * 2);
  return pcm;
}

Pcm read_wav(const std::filesystem::path& file) {
  auto bytes = core::read_file(file);
  if (!bytes) fail("The engine could not read its sound file " + file.string() + ".");
  const std::string& data = *bytes;
  // Copies because a chunk field need not be aligned; the caller checks that four bytes are there.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, data.data() + at, 4);
    return v;
  };
  Pcm pcm;
  if (data.size() < 12 || data.compare(0, 4, "RIFF") != 0 || data.compare(8, 4, "WAVE") != 0)
    fail("The engine's sound file " + file.string() + " is damaged; run again to make it anew.");
  for (std::size_t at = 12; at + 8 <= data.size();) {
    const std::string id = data.substr(at, 4);
    const std::size_t size = u32(at + 4);
    // The rate lies 4 bytes into the chunk's body, after the 8-byte header, hence 12. Channels and
    // sample width are not looked at.
    if (id == "fmt " && at + 16 <= data.size()) pcm.sample_rate = u32(at + 12);
    if (id == "data") {
      // A size larger than what is left, as a streamed WAV may carry, is cut to the file's end.
      const std::size_t count = std::min(size, data.size() - at - 8) / 2;
      pcm.samples.resize(count);
      std::memcpy(pcm.samples.data(), data.data() + at + 8, count * 2);
      break;
    }
    // Chunks are padded to even length: a size of 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (pcm.sample_rate == 0)
    fail("The engine's sound file " + file.string() + " is damaged; run again to make it anew.");
  return pcm;
}

double level_db(const std::int16_t* samples, std::size_t count) {
  if (count == 0) return -100.0;
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  const double rms = std::sqrt(sum / static_cast<double>(count)) / 32768.0;
  // A steady 16384 gives an rms of 0.5, about -6 dB. The threshold of 1e-5 is -100 dB and keeps
  // zero away from the logarithm.
  return rms > 1e-5 ? std::max(-100.0, 20.0 * std::log10(rms)) : -100.0;
}

}  // namespace quesk::runtime
