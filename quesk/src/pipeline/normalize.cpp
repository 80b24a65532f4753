#include "pipeline/normalize.h"

#include <algorithm>
#include <cstdint>

#include "runtime/media.h"

namespace quesk::pipeline {
namespace {

// Frames for a stage: sampled, scaled and gray, kept small as JPEG pictures.
std::string frames_filter(const Sampling& s, const std::string& from, const std::string& to) {
  return "[" + from + "]fps=" + json::format_float(s.fps) + ",scale=" + std::to_string(s.width) + ":" +
         std::to_string(s.height) + ":flags=area,format=gray[" + to + "]";
}

// Whether the source's own streams, copied, make the proxy: what a page plays
// as it is (H.264 in 4:2:0 with AAC), upright, at a constant frame rate
// (following counts frames at the average rate) and no larger than 720p.
// Anything else is encoded at 480 lines; a copy takes a fraction of a second
// where that encode takes most of the stage.
bool source_serves_as_proxy(const runtime::MediaFacts& f) {
  const auto& nominal = f.nominal_frame_rate;
  const auto& average = f.average_frame_rate;
  const bool constant_rate = nominal.value() > 0 && std::uint64_t{nominal.numerator} * average.denominator ==
                                                        std::uint64_t{average.numerator} * nominal.denominator;
  const bool small = std::max(f.width, f.height) <= 1280 && std::min(f.width, f.height) <= 720;
  return f.video_codec == "h264" && f.pixel_format == "yuv420p" && f.audio_codec == "aac" && f.rotation == 0 &&
         constant_rate && small;
}

}  // namespace

std::vector<std::filesystem::path> NormalizedFiles::all() const { return {speech, motion, faces, proxy}; }

void normalize(const runtime::Environment& env, const std::filesystem::path& source, const runtime::MediaFacts& facts,
               unsigned threads, const NormalizedFiles& out, const Progress& progress) {
  auto argv = runtime::ffmpeg_command(env, threads);
  const std::string graph = "[0:v:0]split=2[m][f];" + frames_filter(motion_sampling(facts), "m", "motion") + ";" +
                            frames_filter(faces_sampling(facts), "f", "faces");
  // The graph's filters run on ffmpeg's main thread, the one that also feeds
  // the decoder: waking slice threads for each of its few small frames costs
  // that thread more than the scaling itself. The pictures are the same.
  argv.insert(argv.end(), {"-i", runtime::media_url(source), "-filter_complex_threads", "1", "-filter_complex", graph});
  for (const auto& [label, file] : {std::pair{"[motion]", out.motion}, std::pair{"[faces]", out.faces}})
    argv.insert(argv.end(), {"-map", label, "-c:v", "mjpeg", "-q:v", "2", runtime::media_url(file)});
  argv.insert(argv.end(), {"-map", "0:a:0", "-ac", "1", "-ar", "16000", "-c:a", "pcm_s16le"});
  // A coder's padding can run the sound past the recording's end: no word may be heard there.
  if (facts.duration_ms) argv.insert(argv.end(), {"-t", runtime::seconds_text(*facts.duration_ms)});
  argv.push_back(runtime::media_url(out.speech));
  argv.insert(argv.end(), {"-map", "0:v:0", "-map", "0:a:0"});
  if (source_serves_as_proxy(facts))
    argv.insert(argv.end(), {"-c", "copy"});
  else
    argv.insert(argv.end(), {"-vf", "scale=-2:'min(480,ih)',setsar=1", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                             "26", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k"});
  argv.insert(argv.end(), {"-movflags", "+faststart", runtime::media_url(out.proxy)});
  runtime::run_ffmpeg(argv, "prepare the video for analysis", facts.duration_ms.value_or(0), progress);
}

}  // namespace quesk::pipeline
