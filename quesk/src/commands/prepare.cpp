// `prepare`: a proxy, a thumbnail sheet, peaks and beats for one media item.

#include <algorithm>
#include <array>
#include <cctype>

#include "commands/commands.h"
#include "runtime/answer.h"
#include "runtime/media.h"
#include "runtime/pcm.h"
#include "runtime/sound_shape.h"

namespace quesk::commands {

using namespace runtime;

namespace {

enum class Kind { video, image, audio };

// Goes by the extension alone, in lower case, so "Photo.JPG" is an image. A name without a dot, or
// with its last dot in front as in ".mp3", counts as video, and so does an extension outside both
// lists. That makes video the answer for the unknown, which is why prepare also asks the probe
// before it acts on it.
Kind classify(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return Kind::video;
  std::string ext = name.substr(dot + 1);
  // std::tolower is undefined for negative values other than EOF, and a plain char may be negative
  // for bytes above 127, hence the unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* image : {"jpg", "jpeg", "png", "gif", "webp"})
    if (ext == image) return Kind::image;
  for (const char* audio : {"mp3", "m4a", "wav", "aac", "ogg", "flac"})
    if (ext == audio) return Kind::audio;
  return Kind::video;
}

// ffmpeg ends well without writing a picture when the file has no frame where
// the filter looks: only what it wrote goes into the answer.
bool written(const std::filesystem::path& file) {
  // On failure file_size returns the largest number there is, which passes the first test, so a
  // missing file is caught by the error code alone.
  std::error_code error;
  return std::filesystem::file_size(file, error) > 0 && !error;
}

constexpr unsigned sheet_columns = 10;
constexpr int thumbnail_width = 160;

// `quick`: no proxy, and the sheet from key frames only, so that a long recording takes seconds.
void add_video_files(const Environment& env, const std::filesystem::path& file, const MediaFacts& facts,
                     const std::filesystem::path& into, bool quick, json::Value& answer) {
  std::vector<std::string> argv;
  if (!quick) {
    const auto proxy = into / "proxy.mp4";
    argv = ffmpeg_command(env);
    // The inner quotes are for ffmpeg's filter parser: without them the comma inside min() would
    // end the scale filter. The height is capped at 360 and a smaller picture is not enlarged; -2
    // picks a width that keeps the shape and is even, as yuv420p needs.
    argv.insert(argv.end(), {"-i", media_url(file), "-vf", "scale=-2:'min(360,ih)',setsar=1", "-c:v", "libx264",
                             "-preset", "veryfast", "-crf", "28", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k",
                             "-movflags", "+faststart", media_url(proxy)});
    run_ffmpeg(argv, "make a proxy of " + file.filename().string());
    if (written(proxy)) answer["proxy"] = proxy.string();
  }

  const auto sheet = into / "thumbnails.jpg";
  // A recording of unknown length is treated as one second long.
  const double seconds = static_cast<double>(facts.duration_ms.value_or(1000)) / 1000.0;
  // Key frames can end long before the recording does: the last one is held to its end, so the sheet fills.
  const std::string held = quick ? "tpad=stop_mode=clone:stop_duration=" + json::format_float(seconds) + "," : "";
  // Spreads ten pictures over the whole length: 20 seconds give fps=0.5, one picture every two
  // seconds. The floor of 0.1 seconds prevents a division by zero and caps the rate at 100.
  const std::string filter = held + "fps=" + json::format_float(sheet_columns / std::max(seconds, 0.1)) +
                             ",scale=" + std::to_string(thumbnail_width) + ":-2,tile=" + std::to_string(sheet_columns) +
                             "x1";
  argv = ffmpeg_command(env);
  // This is a decoder option for the input, so it has to come before -i.
  if (quick) argv.insert(argv.end(), {"-skip_frame", "nokey"});
  argv.insert(argv.end(), {"-i", media_url(file), "-an", "-vf", filter, "-frames:v", "1", media_url(sheet)});
  run_ffmpeg(argv, "make thumbnails of " + file.filename().string());
  if (!written(sheet)) return;
  answer["thumbnails"] = sheet.string();
  answer["thumbnail_columns"] = sheet_columns;
  answer["thumbnail_rows"] = 1;
}

// Answers with the same keys as the video sheet, as a sheet of one column and one row. For an
// animated picture -frames:v 1 stops after one output frame.
void add_image_files(const Environment& env, const std::filesystem::path& file, const std::filesystem::path& into,
                     json::Value& answer) {
  const auto sheet = into / "thumbnail.jpg";
  auto argv = ffmpeg_command(env);
  argv.insert(argv.end(), {"-i", media_url(file), "-vf", "scale=" + std::to_string(thumbnail_width) + ":-2",
                           "-frames:v", "1", media_url(sheet)});
  run_ffmpeg(argv, "make a thumbnail of " + file.filename().string());
  if (!written(sheet)) return;
  answer["thumbnails"] = sheet.string();
  answer["thumbnail_columns"] = 1;
  answer["thumbnail_rows"] = 1;
}

}  // namespace

int prepare(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the path of the file to prepare"};
  constexpr std::array options{OptionSpec{"into", true}, OptionSpec{"quick", false}, format_option};
  const auto parsed = Arguments::parse("prepare", args, positionals, options);
  check_format(parsed);
  const auto into_text = parsed.value("into");
  if (!into_text || into_text->empty()) fail("quesk prepare needs --into and the folder to put the prepared files in.");
  const std::filesystem::path file = parsed.positional(0);
  // Made absolute so that the paths in the answer don't depend on the folder the command was
  // started in.
  const std::filesystem::path into = std::filesystem::absolute(*into_text);
  const auto env = Environment::from_process();
  const auto facts = probe_media(env, file);
  if (!facts.readable) fail("The file " + file.filename().string() + " can't be read as a picture, sound or video.");
  std::error_code error;
  // The error code is tested, not the result, because create_directories also returns false when
  // the folder exists already. It runs after the probe, so an unreadable file leaves no new folder
  // behind.
  std::filesystem::create_directories(into, error);
  if (error) fail("The folder " + into.string() + " could not be made: " + error.message() + ".");

  json::Value answer = json::Value::object();
  const Kind kind = classify(file);
  const bool quick = parsed.has("quick");
  // Name and probe must agree here: an mp3 whose cover shows up as a video stream gets no proxy.
  // This case and the next exclude each other, since a still picture under an unlisted extension
  // counts as video by name but goes to the image branch.
  if (kind == Kind::video && facts.has_video && !facts.still_image)
    add_video_files(env, file, facts, into, quick, answer);
  if (kind == Kind::image || (facts.has_video && facts.still_image)) add_image_files(env, file, into, answer);
  if (facts.duration_ms) answer["duration_ms"] = *facts.duration_ms;
  if (facts.has_video) {
    answer["width"] = facts.width;
    answer["height"] = facts.height;
    if (!facts.still_image && facts.average_frame_rate.value() > 0)
      answer["frame_rate"] = facts.average_frame_rate.value();
    answer["video_codec"] = facts.video_codec;
  }
  if (facts.has_audio) {
    answer["audio_codec"] = facts.audio_codec;
    answer["audio_channels"] = facts.audio_channels;
    answer["audio_sample_rate"] = facts.audio_sample_rate;
  }
  // One decode serves both peaks and beats. A quick answer lacks the two keys altogether, and so
  // does one for a file without sound.
  if (facts.has_audio && !quick) {
    const auto pcm = decode_pcm(env, file, 8000, facts.speech_track);
    answer["peaks"] = waveform_peaks(pcm, 20, 20000);
    answer["beats_ms"] = beat_times_ms(pcm);
  }
  answer["size_bytes"] = facts.size_bytes;
  print_answer(answer);
  return 0;
}

}  // namespace quesk::commands
