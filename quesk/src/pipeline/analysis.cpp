#include "pipeline/analysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <mutex>
#include <numeric>
#include <thread>

namespace quesk::pipeline {
namespace {

constexpr std::uint64_t envelope_window_ms = 50;
constexpr std::uint64_t shortest_silence_ms = 250;
constexpr std::uint64_t lively_window_ms = 1000;
// Quieter than one step of 16-bit sound: no microphone in a room is this quiet.
constexpr double digital_silence_db = -90.0;
constexpr double sampled_share = 0.8;  // of the video's analysis; timing its cuts to the frame takes the rest

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -100;
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

// Size of the analysed picture: the long side at most `long_side`, both even.
std::pair<int, int> analysis_size(const runtime::MediaFacts& facts, int long_side) {
  const double w = std::max<std::uint32_t>(facts.width, 2);
  const double h = std::max<std::uint32_t>(facts.height, 2);
  const double scale = std::min(1.0, long_side / std::max(w, h));
  const auto even = [](double v) { return std::max(2, static_cast<int>(std::lround(v / 2)) * 2); };
  return {even(w * scale), even(h * scale)};
}

// At most `most_fps`, and at most `most_frames` over the whole source.
Sampling sampling(const runtime::MediaFacts& facts, double most_fps, double most_frames, int long_side) {
  const double seconds = std::max(1.0, static_cast<double>(facts.duration_ms.value_or(0)) / 1000.0);
  const double fps = std::min(most_fps, most_frames / seconds);
  const auto [width, height] = analysis_size(facts, long_side);
  return {fps, width, height, seconds * fps};
}

double round_to(double value, double step) { return std::round(value / step) * step; }

// Runs of windows where `inside(i)` holds, as spans of at least `shortest` ms.
template <class Inside>
std::vector<Stretch> runs(std::size_t count, std::uint64_t window, std::uint64_t shortest, std::uint64_t total,
                          Inside inside) {
  std::vector<Stretch> out;
  std::size_t i = 0;
  while (i < count) {
    if (!inside(i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < count && inside(j)) ++j;
    const Span span{i * window, std::min<std::uint64_t>(j * window, total)};
    if (span.length() >= shortest) out.push_back({span});
    i = j;
  }
  return out;
}

// When, to the frame, the cut between two sampled frames `before_ms` and
// `after_ms` of `video` falls: halfway between the last frame of one shot and
// the first of the next, so that a crop that changes there changes with the picture.
std::uint64_t cut_to_the_frame(const runtime::Environment& env, const std::filesystem::path& video, double frame_rate,
                               std::uint64_t before_ms, std::uint64_t after_ms) {
  if (frame_rate <= 0) return after_ms;
  const double frame_ms = 1000.0 / frame_rate;
  const double from = std::max(0.0, static_cast<double>(before_ms) - frame_ms);
  const double length = static_cast<double>(after_ms) + frame_ms - from;
  constexpr int width = 64, height = 36;
  std::vector<std::vector<std::uint8_t>> frames;
  // One decoder thread each: the cuts are timed side by side.
  runtime::decode_raw_frames(
      env, video,
      {"-threads", "1", "-ss", runtime::seconds_text(from / 1000), "-t", runtime::seconds_text(length / 1000)},
      "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=area", "gray", width * height,
      [&](std::size_t, const std::vector<std::uint8_t>& frame) { frames.push_back(frame); });
  std::size_t first_of_next = 0;
  std::uint64_t largest = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    std::uint64_t change = 0;
    for (std::size_t p = 0; p < frames[i].size(); ++p)
      change += static_cast<std::uint64_t>(std::abs(frames[i][p] - frames[i - 1][p]));
    if (change > largest) {
      largest = change;
      first_of_next = i;
    }
  }
  if (first_of_next == 0) return after_ms;
  // The seek lands on the first frame at or after `from`.
  const double first_frame = std::ceil(from / frame_ms - 0.01);
  const double cut = (first_frame + static_cast<double>(first_of_next) - 0.5) * frame_ms;
  return static_cast<std::uint64_t>(
      std::lround(std::clamp(cut, static_cast<double>(before_ms), static_cast<double>(after_ms))));
}

}  // namespace

std::uint64_t Sampling::every_ms() const { return static_cast<std::uint64_t>(std::lround(1000.0 / fps)); }

Sampling motion_sampling(const runtime::MediaFacts& facts) { return sampling(facts, 4.0, 4000.0, 96); }

Sampling faces_sampling(const runtime::MediaFacts& facts) { return sampling(facts, 2.0, 1200.0, 640); }

AudioAnalysis analyse_audio(const runtime::Pcm& speech) {
  AudioAnalysis out;
  out.envelope.window = envelope_window_ms;
  const std::size_t per_window = speech.sample_rate * envelope_window_ms / 1000;
  for (std::size_t at = 0; per_window > 0 && at < speech.samples.size(); at += per_window) {
    const std::size_t count = std::min(per_window, speech.samples.size() - at);
    out.envelope.levels_db.push_back(round_to(runtime::level_db(speech.samples.data() + at, count), 0.1));
  }
  const auto& levels = out.envelope.levels_db;
  // Digital silence (a muted stretch, a gap an editor filled) is no part of the
  // room's noise: counted, a few seconds of it pull the floor down to nothing.
  std::vector<double> heard;
  std::copy_if(levels.begin(), levels.end(), std::back_inserter(heard),
               [](double level) { return level > digital_silence_db; });
  const double floor = percentile(heard, 0.1);
  const double loud = percentile(heard, 0.9);
  // Silence sits a third of the way from the noise floor to the speech level.
  out.silence_threshold_db = round_to(std::clamp(floor + (loud - floor) * 0.35, -60.0, -25.0), 0.1);
  out.speech_level_db = round_to(loud, 0.1);
  const std::uint64_t total = speech.duration_ms();
  out.silence = runs(levels.size(), envelope_window_ms, shortest_silence_ms, total,
                     [&](std::size_t i) { return levels[i] < out.silence_threshold_db; });

  // Lively: seconds whose mean level is in the loudest fifth.
  const std::size_t per_second = lively_window_ms / envelope_window_ms;
  std::vector<double> seconds;
  for (std::size_t at = 0; at < levels.size(); at += per_second) {
    const auto end = std::min(levels.size(), at + per_second);
    seconds.push_back(std::accumulate(levels.begin() + static_cast<std::ptrdiff_t>(at),
                                      levels.begin() + static_cast<std::ptrdiff_t>(end), 0.0) /
                      static_cast<double>(end - at));
  }
  const double lively_level = std::max(percentile(seconds, 0.8), out.silence_threshold_db + 6);
  out.lively = runs(seconds.size(), lively_window_ms, lively_window_ms, total,
                    [&](std::size_t i) { return seconds[i] >= lively_level; });
  return out;
}

MediaDescription analyse_video(const runtime::Environment& env, const std::filesystem::path& frames,
                               const std::filesystem::path& video, const runtime::MediaFacts& facts, unsigned threads,
                               const Progress& progress) {
  MediaDescription out;
  out.duration_ms = facts.duration_ms.value_or(0);
  out.video.rotation = runtime::rotation_name(facts.rotation);
  out.video.coded_width = facts.coded_width;
  out.video.coded_height = facts.coded_height;
  out.video.width = facts.width;
  out.video.height = facts.height;
  out.video.nominal_frame_rate = {facts.nominal_frame_rate.numerator, facts.nominal_frame_rate.denominator};
  out.video.average_frame_rate = {facts.average_frame_rate.numerator, facts.average_frame_rate.denominator};
  out.video.codec = facts.video_codec;

  const auto sampling = motion_sampling(facts);
  out.motion.window = sampling.every_ms();
  std::vector<std::uint8_t> previous;
  std::vector<double> changes;
  runtime::decode_gray_frames(
      env, frames, sampling.fps, sampling.width, sampling.height,
      [&](std::size_t index, const std::vector<std::uint8_t>& frame) {
        double change = 0;
        if (!previous.empty()) {
          std::uint64_t sum = 0;
          for (std::size_t i = 0; i < frame.size(); ++i)
            sum += static_cast<std::uint64_t>(std::abs(frame[i] - previous[i]));
          change = static_cast<double>(sum) / static_cast<double>(frame.size()) / 255.0;
        }
        changes.push_back(change);
        previous = frame;
        if (progress) progress(std::min(1.0, static_cast<double>(index + 1) / sampling.frames) * sampled_share);
      });
  for (std::size_t i = 0; i < changes.size(); ++i) {
    out.motion.levels.push_back(round_to(changes[i], 0.0001));
    // A cut: a jump well above the motion around it.
    const auto from = i >= 4 ? i - 4 : 0;
    std::vector<double> around(changes.begin() + static_cast<std::ptrdiff_t>(from),
                               changes.begin() + static_cast<std::ptrdiff_t>(i));
    const double usual = around.empty() ? 0 : percentile(around, 0.5);
    if (i > 0 && changes[i] > 0.12 && changes[i] > 3 * usual) out.scene_changes_ms.push_back(i * out.motion.window);
  }
  // Each cut fell between two sampled frames; the frames between tell when.
  std::atomic<std::size_t> next{0};
  std::size_t timed = 0;
  std::exception_ptr failure;
  std::mutex mutex;
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < std::max(1u, threads); ++t)
      workers.emplace_back([&] {
        try {
          for (std::size_t c = next++; c < out.scene_changes_ms.size(); c = next++) {
            auto& cut = out.scene_changes_ms[c];
            cut = cut_to_the_frame(env, video, facts.average_frame_rate.value(), cut - out.motion.window, cut);
            std::lock_guard lock(mutex);
            ++timed;
            if (progress)
              progress(sampled_share + (1 - sampled_share) * static_cast<double>(timed) /
                                           static_cast<double>(out.scene_changes_ms.size()));
          }
        } catch (...) {
          std::lock_guard lock(mutex);
          if (!failure) failure = std::current_exception();
          next = out.scene_changes_ms.size();
        }
      });
  }
  if (failure) std::rethrow_exception(failure);
  return out;
}

}  // namespace quesk::pipeline
