#pragma once
// What ffprobe says about a file, and the common parts of ffmpeg command lines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/process.h"
#include "runtime/environment.h"

namespace quesk::runtime {

struct FrameRate {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;
  double value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
};

// The rates a clip of a recording whose rate varies is rendered at.
inline constexpr FrameRate standard_frame_rates[] = {{24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
                                                     {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

struct MediaFacts {
  bool readable = false;  // ffprobe found a stream of real sound or picture
  std::optional<std::uint64_t> duration_ms;
  bool has_video = false;
  bool has_audio = false;
  bool still_image = false;     // a picture file
  bool single_picture = false;  // one frame beside the sound, which is no video
  // The picture as players show it: turned upright, its pixels made square,
  // both sides even. `shown_picture_filter` makes decoded frames this size.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t coded_width = 0;
  std::uint32_t coded_height = 0;
  FrameRate sample_aspect{1, 1};  // the shape of one stored pixel
  int rotation = 0;               // clockwise degrees: 0, 90, 180 or 270
  FrameRate nominal_frame_rate;
  FrameRate average_frame_rate;
  // Of a rate that varies: the highest the frames reach for a while, measured.
  FrameRate highest_frame_rate;
  // What a clip of it plays at: its own constant rate up to 60, else the
  // nearest standard rate at or below the highest it reaches.
  FrameRate output_frame_rate;
  std::string video_codec;
  std::string pixel_format;  // as ffmpeg names it, such as "yuv420p"
  // Of the sound track that holds the speech, `speech_track` among `audio_tracks`.
  std::uint32_t audio_tracks = 0;
  std::uint32_t speech_track = 0;
  std::string audio_codec;
  std::uint32_t audio_channels = 0;
  std::uint32_t audio_sample_rate = 0;
  std::uint64_t size_bytes = 0;

  bool varies_in_rate() const;
  bool square_pixels() const { return sample_aspect.numerator == sample_aspect.denominator; }
};

// The filters that turn the decoded (already rotated) frames into the picture
// as shown, `facts.width` x `facts.height`; empty when they are that already.
std::string shown_picture_filter(const MediaFacts& facts);
// How many ffmpeg runs may decode the recording side by side: each holds a
// few dozen of its frames, which at 4K come to most of a gigabyte.
unsigned decodes_side_by_side(const MediaFacts& facts);
// ffmpeg's name of the speech track of input `input`, such as "0:a:1".
std::string speech_stream(const MediaFacts& facts, int input);

// Throws Failure naming what `file` is when it is no plain file: missing, a
// folder, a pipe or a device.
void require_plain_file(const std::filesystem::path& file);
// Throws Failure when the file is no plain file or ffprobe cannot be run.
MediaFacts probe_media(const Environment& env, const std::filesystem::path& file);
// The facts from ffprobe's JSON answer (kept so that a re-run need not ask again).
MediaFacts media_facts_from(const json::Value& answer, std::uint64_t size_bytes);
json::Value ffprobe_answer(const Environment& env, const std::filesystem::path& file);

// The niceness of a tool that runs beside the one the engine waits for.
inline constexpr int beside_niceness = 10;

// Runs a media tool to its end in the engine's own process group, so that a
// stop of the engine reaches it too. Throws Failure when it cannot be started.
core::FinishedRun run_tool(const std::vector<std::string>& argv, const core::OutputPieces& on_output = {},
                           int niceness = 0);
// The last line of the tool's error output that holds anything, trimmed.
std::string last_error_line(const core::FinishedRun& run);
// Fails with a sentence that ffmpeg could not do `what` ("read the sound of
// talk.mp4"); ffmpeg's own line goes to the log only.
[[noreturn]] void fail_after_ffmpeg(const core::FinishedRun& run, const std::string& what);

// "quarter", "half", "three_quarter" or "none".
std::string rotation_name(int degrees);
json::Value frame_rate_value(const FrameRate& rate);

// A path ffmpeg takes as a file and never as an option or protocol.
std::string media_url(const std::filesystem::path& path);

// The start of every ffmpeg command line: quiet, no stdin, overwrite.
std::vector<std::string> ffmpeg_command(const Environment& env, unsigned threads = 0);

// Runs ffmpeg with `-progress pipe:1`, calling `on_fraction` as the output
// time advances through `duration_ms`. Throws Failure naming `what` when it fails.
void run_ffmpeg(std::vector<std::string> argv, const std::string& what, std::uint64_t duration_ms = 0,
                const std::function<void(double)>& on_fraction = {}, int niceness = 0);

// Decodes `file` to raw frames (gray, `width` x `height`) at `fps`, calling
// `on_frame(index, pixels)` for each.
void decode_gray_frames(const Environment& env, const std::filesystem::path& file, double fps, int width, int height,
                        const std::function<void(std::size_t, const std::vector<std::uint8_t>&)>& on_frame);

// The same for any filter and pixel format: `input_options` go before the
// input (a seek), each frame is `frame_bytes` long.
void decode_raw_frames(const Environment& env, const std::filesystem::path& file,
                       const std::vector<std::string>& input_options, const std::string& filter,
                       const std::string& pixel_format, std::size_t frame_bytes,
                       const std::function<void(std::size_t, const std::vector<std::uint8_t>&)>& on_frame);

// Milliseconds as ffmpeg's seconds text, e.g. 1500 → "1.5".
std::string seconds_text(std::uint64_t ms);
std::string seconds_text(double seconds);

}  // namespace quesk::runtime
