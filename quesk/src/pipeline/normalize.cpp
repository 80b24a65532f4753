#include "pipeline/normalize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/media.h"

namespace quesk::pipeline {
namespace {

// The proxy's short side: small enough that the analysis of a 4K recording
// holds a few small frames at a time, large enough to find faces in.
constexpr std::uint32_t proxy_short_side = 480;

std::string size_text(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + ":" + std::to_string(height);
}

// The picture as shown, no larger than the proxy's, both sides even.
std::pair<std::uint32_t, std::uint32_t> proxy_size(const runtime::MediaFacts& f) {
  const double width = std::max<std::uint32_t>(f.width, 2);
  const double height = std::max<std::uint32_t>(f.height, 2);
  const double scale = std::min(1.0, proxy_short_side / std::min(width, height));
  const auto even = [](double side) { return static_cast<std::uint32_t>(std::max(1L, std::lround(side / 2)) * 2); };
  return {even(width * scale), even(height * scale)};
}

// Frames for a stage: sampled, scaled and gray, kept small as JPEG pictures.
std::string frames_filter(const Sampling& s, const std::string& from, const std::string& to) {
  return "[" + from + "]fps=" + json::format_float(s.fps) + ",scale=" + std::to_string(s.width) + ":" +
         std::to_string(s.height) + ":flags=area,format=gray[" + to + "]";
}

// Whether the source's own streams, copied, make the proxy: what a page plays
// as it is (H.264 in 4:2:0 with AAC), upright with square pixels and even
// sides, at a constant frame rate (following counts frames at the average
// rate) and no larger than 720p. Anything else is encoded at 480 lines; a
// copy takes a fraction of a second where that encode takes most of the stage.
bool source_serves_as_proxy(const runtime::MediaFacts& f) {
  const auto& nominal = f.nominal_frame_rate;
  const auto& average = f.average_frame_rate;
  const bool constant_rate = nominal.value() > 0 && std::uint64_t{nominal.numerator} * average.denominator ==
                                                        std::uint64_t{average.numerator} * nominal.denominator;
  const bool small = std::max(f.width, f.height) <= 1280 && std::min(f.width, f.height) <= 720;
  return f.video_codec == "h264" && f.pixel_format == "yuv420p" && f.audio_codec == "aac" && f.rotation == 0 &&
         runtime::shown_picture_filter(f).empty() && constant_rate && small;
}

}  // namespace

std::vector<std::filesystem::path> NormalizedFiles::all() const { return {speech, motion, faces, proxy}; }

void normalize(const runtime::Environment& env, const std::filesystem::path& source, const runtime::MediaFacts& facts,
               unsigned threads, const NormalizedFiles& out, const Progress& progress) {
  auto argv = runtime::ffmpeg_command(env, threads);
  const bool copied = source_serves_as_proxy(facts);
  const auto [width, height] = proxy_size(facts);
  // The picture is made as shown and small once, before anything else sees it:
  // the analysis reads the proxy's frames, never the source's.
  std::string graph = "[0:v:0]";
  if (!copied) {
    const auto shown = runtime::shown_picture_filter(facts);
    graph += (shown.empty() ? "" : shown + ",") + "scale=" + size_text(width, height) +
             ":flags=area,setsar=1,split=3[m][f][p];";
  } else {
    graph += "split=2[m][f];";
  }
  graph += frames_filter(motion_sampling(facts), "m", "motion") + ";" +
           frames_filter(faces_sampling(facts), "f", "faces");
  // The graph's filters run on ffmpeg's main thread, the one that also feeds
  // the decoder: waking slice threads for each of its few small frames costs
  // that thread more than the scaling itself. The pictures are the same.
  const bool large = facts.width * facts.height > width * height;
  argv.insert(argv.end(), {"-i", runtime::media_url(source), "-filter_complex_threads",
                           std::to_string(large ? std::max(1u, threads) : 1u), "-filter_complex", graph});
  for (const auto& [label, file] : {std::pair{"[motion]", out.motion}, std::pair{"[faces]", out.faces}})
    argv.insert(argv.end(), {"-map", label, "-c:v", "mjpeg", "-q:v", "2", runtime::media_url(file)});
  const auto speech = runtime::speech_stream(facts, 0);
  argv.insert(argv.end(), {"-map", speech, "-ac", "1", "-ar", std::to_string(speech_sample_rate), "-c:a", "pcm_s16le"});
  // A coder's padding can run the sound past the recording's end: no word may be heard there.
  if (facts.duration_ms) argv.insert(argv.end(), {"-t", runtime::seconds_text(*facts.duration_ms)});
  argv.push_back(runtime::media_url(out.speech));
  if (copied)
    argv.insert(argv.end(), {"-map", "0:v:0", "-map", speech, "-c", "copy"});
  else
    argv.insert(argv.end(), {"-map", "[p]", "-map", speech, "-fps_mode", "cfr", "-r",
                             std::to_string(facts.output_frame_rate.numerator) + "/" +
                                 std::to_string(facts.output_frame_rate.denominator),
                             "-c:v", "libx264", "-preset",
                             "veryfast", "-crf", "26", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k"});
  argv.insert(argv.end(), {"-movflags", "+faststart", runtime::media_url(out.proxy)});
  runtime::run_ffmpeg(argv, "prepare the video for analysis", facts.duration_ms.value_or(0), progress);
}

}  // namespace quesk::pipeline
