// `track`: the subjects of a follow request followed through the proxy
// frames of its stretch, one stored tracking per subject.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "clip/spec_files.h"
#include "commands/commands.h"
#include "core/files.h"
#include "follow/target_track.h"
#include "runtime/answer.h"
#include "runtime/media.h"
#include "runtime/process_guards.h"
#include "runtime/report.h"

namespace quesk::commands {

using namespace runtime;

namespace {

// A moment at which the subject's box is given rather than searched for; tracking starts from
// these.
struct Anchor {
  std::uint64_t source_ms = 0;
  cv::Rect2d rect;  // fractions of the picture
  bool corrected = false;
};

// The key names the file the tracking is saved in, and the kind chooses the tracker's settings.
struct Target {
  std::string key;
  std::string kind;
  std::vector<Anchor> anchors;
};

// Frames are taken from start_ms up to but not including end_ms. An anchor at end_ms itself is
// still accepted and lands on the last frame.
struct Request {
  std::uint64_t start_ms = 0, end_ms = 0;
  std::vector<Target> targets;
};

// The key becomes a file name in the follow folder, so exactly 64 hex digits are asked for; that
// leaves no room for slashes or dots.
bool is_key(const json::Value& key) {
  if (!key.is_string()) return false;
  const auto& text = key.get_ref<const std::string&>();
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Checks the shape of each part before reading values out of it, and gives up on the first damaged
// one, so a request is followed whole or not at all.
Request read_request(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  if (!bytes) fail("The follow request could not be read: " + bytes.error());
  auto value = json::parse_value(*bytes);
  const auto damaged = [] { fail("The follow request is damaged, so nothing can be followed."); };
  if (!value || !value->is_object() || value->value("schema", 0) != 1) damaged();
  const json::Value& range = value->value("range", json::Value());
  // A missing key is replaced by null here, which fails the test for an unsigned number before get
  // is called on it.
  if (!range.is_object() || !range.value("start_ms", json::Value()).is_number_unsigned() ||
      !range.value("end_ms", json::Value()).is_number_unsigned())
    damaged();
  Request request{range["start_ms"].get<std::uint64_t>(), range["end_ms"].get<std::uint64_t>(), {}};
  if (request.end_ms <= request.start_ms) fail("The stretch to follow ends before it starts.");
  const json::Value& targets = value->value("targets", json::Value());
  if (!targets.is_array()) damaged();
  for (const auto& item : targets) {
    if (!item.is_object() || !is_key(item.value("key", json::Value())) ||
        !item.value("anchors", json::Value()).is_array())
      damaged();
    Target target{item["key"].get<std::string>(), item.value("kind", "object"), {}};
    for (const auto& anchor : item["anchors"]) {
      const json::Value& rect = anchor.value("rect", json::Value());
      if (!anchor.value("source_ms", json::Value()).is_number_unsigned() || !rect.is_object()) damaged();
      // A side that is missing or not a number counts as 0. An anchor without a width or height is
      // therefore not refused here, but dropped later by anchors_in_frames as too small.
      const auto number = [&](const char* name) {
        const json::Value& v = rect.value(name, json::Value());
        return v.is_number() ? v.get<double>() : 0.0;
      };
      target.anchors.push_back({anchor["source_ms"].get<std::uint64_t>(),
                                {number("x"), number("y"), number("width"), number("height")},
                                anchor.value("corrected", false)});
    }
    // The same subject asked twice is followed once.
    if (std::none_of(request.targets.begin(), request.targets.end(),
                     [&](const Target& t) { return t.key == target.key; }))
      request.targets.push_back(std::move(target));
  }
  return request;
}

// The proxy frames of the stretch: the first one's index in the file, and how many.
struct Frames {
  std::size_t first = 0;
  std::size_t count = 0;
  double rate = 0;
  // Turns k, counted from the start of the stretch, into a time in the file: at 25 frames a second
  // with first 50, k 10 is frame 60, at 2400 ms.
  std::uint64_t at_ms(std::size_t k) const {
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(first + k) * 1000.0 / rate));
  }
  // The reverse of at_ms, held to the stretch. With 25 frames a second and first 50, 2030 ms is
  // 50.75, rounded to frame 51, so k is 1. The sum is signed because a time just before the first
  // frame would otherwise wrap round to a huge index. Needs a count of at least 1, which frames_of
  // ensures.
  std::size_t nearest(std::uint64_t ms) const {
    const auto index = static_cast<std::int64_t>(std::llround(static_cast<double>(ms) * rate / 1000.0));
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(index - static_cast<std::int64_t>(first), 0, static_cast<std::int64_t>(count) - 1));
  }
};

Frames frames_of(const Request& request, const MediaFacts& facts) {
  const double rate =
      facts.average_frame_rate.value() > 0 ? facts.average_frame_rate.value() : facts.nominal_frame_rate.value();
  // Written as a negation so that a rate that is not a number is refused as well.
  if (!(rate > 0)) fail("The recording this clip was analysed from has no frame rate, so nothing can be followed.");
  // The first frame at or after a time: at 25 a second 2000 ms gives 50 and 2010 ms gives 51. The
  // small subtraction keeps a rounding error from pushing an exact hit to the next frame. Used for
  // both ends, it leaves the end frame out: 1000 to 2000 ms is frames 25 to 49.
  const auto index_at = [&](std::uint64_t ms) {
    return static_cast<std::size_t>(std::ceil(static_cast<double>(ms) * rate / 1000.0 - 1e-6));
  };
  const std::uint64_t end = std::min(request.end_ms, facts.duration_ms.value_or(request.end_ms));
  Frames frames{index_at(request.start_ms), 0, rate};
  const std::size_t last = index_at(end);
  if (last <= frames.first) fail("The stretch to follow lies past the end of the recording.");
  frames.count = last - frames.first;
  return frames;
}

// Anchors as frame indexes and pixels; at one frame a corrected anchor wins.
std::map<std::size_t, cv::Rect> anchors_in_frames(const Target& target, const Request& request, const Frames& frames,
                                                  cv::Size picture) {
  std::map<std::size_t, cv::Rect> out;
  std::map<std::size_t, bool> corrected;
  for (const auto& anchor : target.anchors) {
    if (anchor.source_ms < request.start_ms || anchor.source_ms > request.end_ms) continue;
    const cv::Rect2d pixels(anchor.rect.x * picture.width, anchor.rect.y * picture.height,
                            anchor.rect.width * picture.width, anchor.rect.height * picture.height);
    // Cuts off what reaches beyond the picture. What is left must be at least 4 pixels each way,
    // the same floor look_of sets, or the leg would start without a look to compare with.
    cv::Rect box = cv::Rect(pixels) & cv::Rect(0, 0, picture.width, picture.height);
    if (box.width < 4 || box.height < 4) continue;
    const std::size_t at = frames.nearest(anchor.source_ms);
    // Reading corrected[at] adds a false entry for a new frame, so the first anchor there gets in.
    // Between two of equal rank the later one in the request wins.
    if (corrected[at] && !anchor.corrected) continue;
    out[at] = box;
    corrected[at] = anchor.corrected;
  }
  return out;
}

// One entry per frame of the stretch, in order; where the sample has no box, rect is written as
// null so that the entry stays in place.
json::Value tracking_document(const follow::TargetTrack& track, const Frames& frames, cv::Size picture,
                              const std::vector<std::uint64_t>& cuts) {
  // Back from pixels to the fractions the request uses, rounded to six places: 100 of 854 becomes
  // 0.117096.
  const auto fraction = [](double v, int of) { return std::round(v / of * 1e6) / 1e6; };
  json::Value samples = json::Value::array();
  for (std::size_t k = 0; k < track.samples().size(); ++k) {
    const auto& sample = track.samples()[k];
    json::Value rect = nullptr;
    if (sample.rect)
      rect = {{"x", fraction(sample.rect->x, picture.width)},
              {"y", fraction(sample.rect->y, picture.height)},
              {"width", fraction(sample.rect->width, picture.width)},
              {"height", fraction(sample.rect->height, picture.height)}};
    samples.push_back({{"at_ms", frames.at_ms(k)}, {"rect", rect}, {"state", follow::state_name(sample.state)}});
  }
  return {{"cuts", cuts}, {"rate", frames.rate}, {"samples", samples}};
}

// Says how far the work is, a few times a second at most.
class TrackProgress {
 public:
  // At least 1, because advance divides by it.
  explicit TrackProgress(std::size_t total) : total_(std::max<std::size_t>(total, 1)) {}
  void advance() {
    ++done_;
    const double fraction = static_cast<double>(done_) / static_cast<double>(total_);
    // Speaks only after another fiftieth of the work, but lets the final step through however
    // small it is.
    if (fraction - told_ < 0.02 && done_ < total_) return;
    told_ = fraction;
    Report::info("track", "track progress", {{"fraction", std::min(fraction, 1.0)}});
  }

 private:
  std::size_t total_;
  std::size_t done_ = 0;
  double told_ = 0;
};

}  // namespace

int track(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the clip's document"};
  constexpr std::array options{OptionSpec{"request", true},   OptionSpec{"work-dir", true},
                               OptionSpec{"threads", true},   OptionSpec{"exit-with-parent", false},
                               OptionSpec{"log-json", false}, format_option};
  const auto parsed = Arguments::parse("track", args, positionals, options);
  check_format(parsed);
  install_process_guards(parsed.has("exit-with-parent"));
  const auto request_path = parsed.value("request");
  const auto work_text = parsed.value("work-dir");
  if (!request_path || request_path->empty()) fail("quesk track needs --request and the follow request to read.");
  if (!work_text || work_text->empty()) fail("quesk track needs --work-dir and the job's working folder.");
  const auto given = parsed.value("threads");
  const int threads = given ? static_cast<int>(thread_count(*given)) : 1;
  clip::read_spec(parsed.positional(0));
  const std::filesystem::path work = *work_text;
  const Request request = read_request(*request_path);
  const auto env = Environment::from_process();
  // Read before the proxy is probed or decoded, so a missing tracker ends the run before the long
  // work.
  const auto settings = follow::TrackerSettings::read(env.models_dir);

  const auto proxy = work / "proxy.mp4";
  std::error_code error;
  if (!std::filesystem::is_regular_file(proxy, error))
    fail("The recording this clip was analysed from is not here, so nothing can be followed.");
  const auto facts = probe_media(env, proxy);
  if (!facts.has_video || facts.width == 0 || facts.height == 0)
    fail("The recording this clip was analysed from has no picture, so nothing can be followed.");
  const Frames frames = frames_of(request, facts);
  const cv::Size picture(static_cast<int>(facts.width), static_cast<int>(facts.height));
  // The cuts are only copied into the trackings and don't steer the tracker. Without a readable
  // media.json the list stays empty and the run goes on.
  std::vector<std::uint64_t> cuts;
  if (auto bytes = core::read_file(work / "media.json"))
    if (auto media = json::parse_value(*bytes); media && media->is_object())
      for (const auto& at : media->value("scene_changes_ms", json::Value::array()))
        if (at.is_number_unsigned() && at.get<std::uint64_t>() >= request.start_ms &&
            at.get<std::uint64_t>() < request.end_ms)
          cuts.push_back(at.get<std::uint64_t>());

  std::vector<follow::TargetTrack> tracks;
  std::size_t backward_frames = 0;
  // Tracks are made in the order of the targets, since saving pairs the two by index.
  // backward_frames becomes the latest first anchor of them all; a target without a usable anchor
  // adds 0.
  for (const auto& target : request.targets) {
    tracks.emplace_back(settings.for_kind(target.kind), settings, anchors_in_frames(target, request, frames, picture),
                        frames.count);
    backward_frames = std::max(backward_frames, tracks.back().first_anchor().value_or(0));
  }
  cv::setNumThreads(threads);
  // Each frame counts once for the forward pass, and those before the latest first anchor once
  // more for the backward pass.
  TrackProgress progress(frames.count + backward_frames);
  Report::info("track", "track progress", {{"fraction", 0.0}});

  // One decode: every subject steps forward on each frame; the frames before
  // the last first anchor are kept, compressed, for the backward passes.
  std::vector<std::vector<std::uint8_t>> kept;
  const std::size_t frame_bytes = static_cast<std::size_t>(picture.area()) * 3;
  // Half a frame early, so that rounding never drops the first frame.
  const double seek = std::max(0.0, (static_cast<double>(frames.first) - 0.5) / frames.rate);
  // One frame longer than the stretch, to make up for the early start. With first 50, count 25 and
  // 25 frames a second it reads 1.04 seconds from 1.98, and the callback drops what comes after
  // the 25th frame.
  const double length = (static_cast<double>(frames.count) + 1) / frames.rate;
  decode_raw_frames(env, proxy, {"-ss", seconds_text(seek), "-t", seconds_text(length)}, "", "bgr24", frame_bytes,
                    [&](std::size_t k, const std::vector<std::uint8_t>& pixels) {
                      if (k >= frames.count) return;
                      // Wraps the decoded bytes without copying them, so the picture may not be
                      // used after this callback returns.
                      const cv::Mat frame(picture, CV_8UC3, const_cast<std::uint8_t*>(pixels.data()));
                      // Within one frame each track is stepped by one thread only, and the loop
                      // returns when all are done, so each track meets the frames in order.
                      cv::parallel_for_(cv::Range(0, static_cast<int>(tracks.size())), [&](const cv::Range& range) {
                        for (int t = range.start; t < range.end; ++t)
                          tracks[static_cast<std::size_t>(t)].forward(k, frame);
                      });
                      // The anchor frame itself is kept too, because the backward leg starts on
                      // it: with a latest first anchor at 30, frames 0 to 30 are kept. If each
                      // first anchor is at 0, nothing is.
                      if (k <= backward_frames && backward_frames > 0) {
                        kept.emplace_back();
                        cv::imencode(".jpg", frame, kept.back(), {cv::IMWRITE_JPEG_QUALITY, 95});
                      }
                      progress.advance();
                    });

  // Runs from the last kept frame down to 0; testing before the decrement keeps the unsigned index
  // from wrapping. The anchor frame starts a leg and isn't counted as progress.
  for (std::size_t k = kept.size(); k-- > 0;) {
    const cv::Mat frame = cv::imdecode(kept[k], cv::IMREAD_COLOR);
    cv::parallel_for_(cv::Range(0, static_cast<int>(tracks.size())), [&](const cv::Range& range) {
      for (int t = range.start; t < range.end; ++t) tracks[static_cast<std::size_t>(t)].backward(k, frame);
    });
    if (k < backward_frames) progress.advance();
  }

  const auto folder = work / "follow";
  std::filesystem::create_directories(folder, error);
  if (error) fail("The follow folder " + folder.string() + " could not be made: " + error.message() + ".");
  // Saved only after both passes, each file in one atomic write, so a reader doesn't meet a
  // half-written tracking.
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const auto document = tracking_document(tracks[t], frames, picture, cuts);
    if (auto written =
            core::write_file_atomically(folder / (request.targets[t].key + ".json"), json::write_value(document));
        !written)
      fail("A tracking could not be saved: " + written.error());
  }
  Report::info("track", "track progress", {{"fraction", 1.0}});
  print_json_text("{\"tracks\":" + std::to_string(tracks.size()) + "}");
  return 0;
}

}  // namespace quesk::commands
